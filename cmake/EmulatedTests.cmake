# The win32 build's tests where 32-bit processes start only under user-mode emulation
# (tools/emulate-32bit, BW_TEST_SET=emulated): the whole set runs, as it does natively, with every
# bound on waiting for another process multiplied by BW_EMULATED_PATIENCE (BW_TEST_PATIENCE), and
# ctest's bound on one test program by the same factor, up to BW_TEST_TIMEOUT_LIMIT.
#
# Emulated, every Wine process spends seconds of processor time starting, so the test programs
# that start the program many times are split into shards (GoogleTest's own sharding: every case
# runs in exactly one shard), which run side by side, each in its own prefix and on its own display;
# so is a program whose arithmetic alone takes minutes there. Shards start before the rest.
set(BW_EMULATED_PATIENCE 10)
set(BW_EMULATED_SHARDS
  # The program started, driven and closed again, case after case.
  e2e_tests=6
  e2e_editor_tests=2
  # The rasterizer's sweep of every fill, type and source: minutes of arithmetic emulated, three
  # quarters of it in two cases; alone it outlasted the rest of the set without windows on two cores.
  raster7_tests=2)

# Cases left out under emulation, as PROGRAM:CASE, each with why.
set(BW_EMULATED_LEFT_OUT
  # What the window shows at one moment: a page whole right after a restore, before the border's
  # one-second rest lets the program render again. Ten times slower, the restore's own painting
  # runs into that second, so the moment cannot be told apart from the rest (natively both run on
  # both builds; emulated, the second failed once on a busy machine: 0.56 % of the pixels changed, 0.5 % allowed).
  e2e_tests:Maximize.TheNavBarsPageIsWholeRightAfterMaximizeAndRestore
  e2e_tests:Maximize.EachPageFollowsTheMaximizeAndIsWholeRightAfterTheRestore)
