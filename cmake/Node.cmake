# Node.js builds the user interface and runs its tests. The set-up scripts put a recent one into build/ when the
# machine's own is too old, and every other build folder finds it there too. The back end can do without: NODE is then
# NODE-NOTFOUND, and the tests that compare with Node.js are skipped.

set(node_directory ${PROJECT_SOURCE_DIR}/build/node/node_modules/.bin)
find_program(NODE node HINTS ${node_directory} NO_CACHE)
if(VELMORA_BUILD_DESKTOP AND NOT NODE)
  message(FATAL_ERROR "The user interface needs Node.js; scripts/run installs it.")
endif()

# Put before `npm` or `npx`, which look `node` up in PATH.
set(WITH_NODE ${CMAKE_COMMAND} -E env --modify PATH=path_list_prepend:${node_directory} --)
