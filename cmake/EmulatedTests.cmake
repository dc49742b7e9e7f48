# The 32-bit tests that run where 32-bit processes cannot start natively and the win32 build's
# tests run under user-mode emulation (tools/emulate-32bit), BW_TEST_SET=emulated. Emulated, every
# Wine process spends about a minute of processor time starting and a prefix's first start about
# eight, so the set is what the 64-bit build cannot stand for: the shipped program as a user
# meets it, the binary interfaces other programs call, and the code whose behaviour depends on
# the pointer width. A test given as NAME=FILTER runs only the GoogleTest cases the filter names.
# The end-to-end tests' bounds on waiting for the program are multiplied by BW_EMULATED_PATIENCE
# there (BW_TEST_PATIENCE). Longest first: they start in this order.
#
# Left out: the end-to-end save and the module's requests that start a program and read its
# result back, which fail by chance: under Debian 12's emulator a fault in a thread other than a
# process's first can reach Wine without its trap number ("Got unexpected trap -1"), and the
# thread then ends its process (the program's, late in the save; the started stand-in's; the
# desktop process's, when it starts before the services). And, for time, the window framework's tests
# (win_tests: pointer-sized window data and dialog results), which pass emulated in about two
# and a quarter minutes more.
set(BW_EMULATED_PATIENCE 10)
set(BW_EMULATED_TESTS
  # Tw3Interface's COM class registered, created, driven (directly and through its type library)
  # and released by a 32-bit client: the interface's calling convention and BSTR handling.
  "integration_tests=IntegrationServer.*:IntegrationObject.AnswersItsInterfacesAndRefusesMissingResults:IntegrationObject.ScriptsReachTheMembersThroughTheTypeLibrary"
  # The program started from a program root of its own to its main window (the display is kept
  # as a screenshot) and closed again, exiting cleanly; the deliverables' version resources.
  "e2e_tests=ProgramRoot.*"
  # probekit.dll's export through its import library and the class it overrides.
  probekit_tests
  # Tessro3D's ordinals, loaded at run time and bound through the import library: the exports'
  # decorated names and stdcall stack cleanup exist on 32 bits alone.
  tessro3d_dll_tests
  # The style engine's COM interfaces in process: their vtables and argument records.
  stylekit_com_tests
  # The framework's Win32 records against the system's (checked as it compiles), collections
  # keyed by pointers, strings and files.
  core_tests)
