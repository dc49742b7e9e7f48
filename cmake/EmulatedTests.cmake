# The 32-bit tests that run where 32-bit processes cannot start natively and the win32 build's
# tests run under user-mode emulation (tools/emulate-32bit), BW_TEST_SET=emulated. Emulation is
# some ten times slower than Wine itself, so the set is what the 64-bit build cannot stand for:
# the shipped program as a user meets it, the binary interfaces other programs call, and the
# code whose behaviour depends on the pointer width. A test given as NAME=FILTER runs only the
# GoogleTest cases the filter names. The end-to-end tests' bounds on waiting for the program
# are multiplied by BW_EMULATED_PATIENCE there (BW_TEST_PATIENCE).
set(BW_EMULATED_PATIENCE 10)
set(BW_EMULATED_TESTS
  # The program started to its main window from a program root of its own, and a navigation
  # bar saved through it into a project and a page (one program start), with the deliverables'
  # version resources.
  "e2e_tests=SaveEndToEnd.*:ProgramRoot.DeliverablesCarryVersions"
  # Tw3Interface's COM class registered, created, driven (directly and through its type library)
  # and released by a 32-bit client, its program started and its result read back: the
  # interface's calling convention and BSTR handling.
  "integration_tests=IntegrationServer.*:IntegrationObject.AnswersItsInterfacesAndRefusesMissingResults:IntegrationObject.ScriptsReachTheMembersThroughTheTypeLibrary:IntegrationObject.TakesTheSnippetAndHtmlFromTheResultFile"
  # Tessro3D's ordinals, loaded at run time and bound through the import library: the
  # exports' decorated names and stdcall stack cleanup exist on 32 bits alone.
  tessro3d_dll_tests
  # probekit.dll's export through its import library and the class it overrides.
  probekit_tests
  # The style engine's COM interfaces in process: their vtables and argument records.
  stylekit_com_tests
  # The framework's Win32 records against the system's, and collections keyed by pointers.
  core_tests
  # Windows and dialogs: pointer-sized window data, dialog procedures' results, message
  # parameters.
  win_tests)
