# cmake -DHOMES=dir -DLIST=file -P TestHomes.cmake: empties dir and makes in it an empty home for
# each ctest entry listed in file (one a line), with its temporary folder.
file(REMOVE_RECURSE "${HOMES}")
file(STRINGS "${LIST}" tests)
foreach(test IN LISTS tests)
  file(MAKE_DIRECTORY "${HOMES}/${test}/tmp")
endforeach()
