# cmake -DSHIPPED=<assets/level.dat> -DBANK=<build/level.dat> -DRECORD=<file>
#       -P LevelBank.cmake
# Puts the shipped level bank beside the executable without ever replacing
# one the player saved there with the editor. RECORD holds the bank the build
# last put there: a bank that still equals it was not saved over and takes a
# new shipped one; any other is the player's and stays. A missing bank (the
# player's way back to the shipped one) is put there again.
function(hash_of path var)
  if(EXISTS "${path}")
    file(SHA256 "${path}" h)
  else()
    set(h "")
  endif()
  set(${var} "${h}" PARENT_SCOPE)
endfunction()

hash_of("${SHIPPED}" shipped)
hash_of("${BANK}" bank)
hash_of("${RECORD}" record)
if(bank STREQUAL "" OR (bank STREQUAL record AND NOT bank STREQUAL shipped))
  file(COPY_FILE "${SHIPPED}" "${BANK}")
elseif(NOT bank STREQUAL shipped AND NOT record STREQUAL shipped)
  # Said once for each shipped bank that is not put in place.
  message(STATUS "Kept the level bank saved in ${BANK}; to play the shipped one, "
                 "delete it (or copy ${SHIPPED} over it) and build again")
endif()
if(NOT record STREQUAL shipped)
  file(COPY_FILE "${SHIPPED}" "${RECORD}")
endif()
