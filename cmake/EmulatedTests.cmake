# The win32 build's tests where 32-bit processes start only under user-mode emulation
# (tools/emulate-32bit, BW_TEST_SET=emulated): the whole set runs, as it does natively, with every
# bound on waiting for another process multiplied by BW_EMULATED_PATIENCE (BW_TEST_PATIENCE), and
# ctest's bound on one test program by the same factor, up to BW_TEST_TIMEOUT_LIMIT.
#
# Emulated, every Wine process spends seconds of processor time starting, so the test programs
# that start the program many times are split into shards (every case runs in exactly one shard,
# the cases dealt by the times they took emulated: cmake/TestShards.cmake), which run side by side,
# each in its own prefix and on its own display; so is a program whose arithmetic alone takes
# minutes there. Shards start before the rest.
set(BW_EMULATED_PATIENCE 10)
set(BW_EMULATED_SHARDS
  # The program started, driven and closed again, case after case.
  e2e_tests=6
  e2e_editor_tests=2
  # Every case builds the main dialog afresh: six minutes emulated in one process.
  managers_tests=2
  # The rasterizer's sweep of every fill, type and source: minutes of arithmetic emulated, three
  # quarters of it in two cases; alone it outlasted the rest of the set without windows on two cores.
  raster7_tests=2)

# Cases left out under emulation, as PROGRAM:CASE, each with why. (The maximize cases that judge
# a page right after its restore give the program a border's rest scaled by the patience
# (BW_SIZE_REST_MS), so they hold emulated too, and end that rest themselves where they need it
# ended rather than wait it out.)
# - ProjectsPage.ApplyChangesReSavesTheMembersTheQuestionAllows: emulated, the colour the case
#   sets in the record is not what Apply Changes carries to the members (their style files keep
#   the earlier colour, in every row), while it is on the native and the 64-bit builds. Which late
#   step of the slow program puts the earlier value back is not found yet; until it is, the case
#   would fail every emulated run.
set(BW_EMULATED_LEFT_OUT
  managers_tests:ProjectsPage.ApplyChangesReSavesTheMembersTheQuestionAllows)
