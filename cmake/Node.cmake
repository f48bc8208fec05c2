# Node.js builds the user interface and runs its tests. The set-up scripts put a recent one into the build tree when
# the machine's own is too old.

set(node_directory ${PROJECT_BINARY_DIR}/node/node_modules/.bin)
find_program(NODE node HINTS ${node_directory} NO_CACHE REQUIRED)

# Put before `npm` or `npx`, which look `node` up in PATH.
set(WITH_NODE ${CMAKE_COMMAND} -E env --modify PATH=path_list_prepend:${node_directory} --)
