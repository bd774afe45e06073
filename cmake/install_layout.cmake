# Run by cmake --install and by cpack, after the program and its files are in
# place, with PLINDOR_SOURCE_DIR, PLINDOR_BINARY_DIR and PLINDOR_STRIP set:
# - a stripped program (cmake --install --strip, and the package) loses its
#   .comment and .note sections too, which nothing reads at run time;
# - <prefix>/games/plindor links to the program in <prefix>/lib/games/plindor;
# - the Puzzles and BGSound folders beside the program, where the game looks
#   for them, link to the pictures and tunes in <prefix>/share/games/plindor;
# - the desktop entry starts <prefix>/games/plindor, and the manual page names
#   the folders under this prefix;
# - the manual page and the changelog are compressed with gzip -9n (no name,
#   no time stamp: the same bytes every time).
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(CMAKE_INSTALL_DO_STRIP AND PLINDOR_STRIP)
  execute_process(COMMAND "${PLINDOR_STRIP}" --remove-section=.comment --remove-section=.note
                          "${root}/lib/games/plindor/plindor" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${PLINDOR_STRIP} could not strip the program")
  endif()
endif()
file(MAKE_DIRECTORY "${root}/games")
file(CREATE_LINK ../lib/games/plindor/plindor "${root}/games/plindor" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/games/plindor")
foreach(folder Puzzles BGSound)
  file(REMOVE "${root}/lib/games/plindor/${folder}")
  file(CREATE_LINK ../../../share/games/plindor/${folder} "${root}/lib/games/plindor/${folder}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/lib/games/plindor/${folder}")
endforeach()

# The files written for this installation, made in a folder of its own in
# the build (installations to different places may run side by side).
string(MD5 key "${root}")
set(made "${PLINDOR_BINARY_DIR}/installed/${key}")
file(MAKE_DIRECTORY "${made}")

# The desktop entry's Exec: the launcher's full path (a user's prefix is not
# on the search path), quoted where it holds a character the entry reserves.
set(launcher "${CMAKE_INSTALL_PREFIX}/games/plindor")
if(NOT launcher MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" launcher "${launcher}")
  string(REPLACE "\\" "\\\\" launcher "${launcher}")
  string(REPLACE "%" "%%" launcher "${launcher}")
  set(launcher "\"${launcher}\"")
endif()
file(READ "${PLINDOR_SOURCE_DIR}/resources/desktop/org.plindor.Plindor.desktop" entry)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${launcher}" entry "${entry}")
file(WRITE "${made}/org.plindor.Plindor.desktop" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${made}/org.plindor.Plindor.desktop")

file(READ "${PLINDOR_SOURCE_DIR}/resources/desktop/plindor.6" page)
string(REPLACE "/usr/share/games/plindor/" "${CMAKE_INSTALL_PREFIX}/share/games/plindor/" page "${page}")
file(WRITE "${made}/plindor.6" "${page}")
foreach(from IN ITEMS "${made}/plindor.6" "${PLINDOR_SOURCE_DIR}/packaging/changelog")
  get_filename_component(name "${from}" NAME)
  execute_process(COMMAND gzip -9n -c "${from}" OUTPUT_FILE "${made}/${name}.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${from}")
  endif()
endforeach()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/man/man6" TYPE FILE FILES "${made}/plindor.6.gz")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/doc/plindor" TYPE FILE
     FILES "${made}/changelog.gz" "${PLINDOR_SOURCE_DIR}/packaging/copyright")
