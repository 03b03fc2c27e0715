# The page is written in TypeScript and built with packages from the npm registry: installed once per
# lockfile, type-checked, bundled into <build>/apps/desktop/frontend-dist, and embedded from there.

set(frontend_dir ${PROJECT_SOURCE_DIR}/frontend)
set(frontend_dist ${CMAKE_CURRENT_BINARY_DIR}/frontend-dist)
set(frontend_bin ${frontend_dir}/node_modules/.bin)

# Every desktop build needs Node.js 18.20 or newer with npm; anything less stops here with one message.
find_program(NORVANE_NODE node)
find_program(NORVANE_NPM npm)
set(node_found "no node")
set(node_usable FALSE)
if(NORVANE_NODE)
  execute_process(COMMAND ${NORVANE_NODE} --version OUTPUT_VARIABLE node_version OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE node_status)
  set(node_found "a node that does not tell its version")
  if(node_status EQUAL 0 AND node_version MATCHES "^v([0-9]+\\.[0-9]+\\.[0-9]+)$")
    set(node_found "${node_version}")
    if(CMAKE_MATCH_1 VERSION_GREATER_EQUAL 18.20)
      if(NORVANE_NPM)
        set(node_usable TRUE)
      else()
        set(node_found "${node_version} without npm")
      endif()
    endif()
  endif()
endif()
if(NOT node_usable)
  message(FATAL_ERROR "Found ${node_found}; the desktop's page needs Node.js 18.20 or newer with npm.")
endif()

# (1) The packages, installed again only when the lockfile's SHA-256 differs from the one recorded beside
# them, so that every build tree shares one install.
set(frontend_lock ${frontend_dir}/package-lock.json)
set(frontend_installed ${frontend_dir}/node_modules/.package-lock.sha256)
add_custom_command(OUTPUT ${frontend_installed}
                   COMMAND ${CMAKE_COMMAND} -DNPM=${NORVANE_NPM} -DFRONTEND=${frontend_dir}
                           -DRECORD=${frontend_installed} -P ${CMAKE_CURRENT_SOURCE_DIR}/frontend-install.cmake
                   DEPENDS ${frontend_lock} ${frontend_dir}/package.json
                           ${CMAKE_CURRENT_SOURCE_DIR}/frontend-install.cmake
                   COMMENT "Installing the page's packages" VERBATIM)

file(GLOB_RECURSE frontend_sources CONFIGURE_DEPENDS ${frontend_dir}/src/*)
set(frontend_inputs ${frontend_sources} ${frontend_dir}/index.html ${frontend_dir}/vite.config.ts
                    ${frontend_dir}/vite.scripts.config.ts ${frontend_dir}/tsconfig.json ${frontend_dir}/package.json
                    ${frontend_installed})

# (2) The type check.
set(frontend_checked ${CMAKE_CURRENT_BINARY_DIR}/frontend-typecheck.stamp)
add_custom_command(OUTPUT ${frontend_checked}
                   COMMAND ${NORVANE_NODE} ${frontend_bin}/tsc --noEmit -p ${frontend_dir}/tsconfig.json
                   COMMAND ${CMAKE_COMMAND} -E touch ${frontend_checked}
                   DEPENDS ${frontend_inputs}
                   WORKING_DIRECTORY ${frontend_dir}
                   COMMENT "Type-checking the page" VERBATIM)

# (3) The bundle: index.html and content-hashed files under assets/.
set(frontend_built ${CMAKE_CURRENT_BINARY_DIR}/frontend-build.stamp)
add_custom_command(OUTPUT ${frontend_built}
                   COMMAND ${NORVANE_NODE} ${frontend_bin}/vite build --logLevel warn --outDir ${frontend_dist}
                           --emptyOutDir
                   COMMAND ${CMAKE_COMMAND} -E touch ${frontend_built}
                   DEPENDS ${frontend_inputs} ${frontend_checked}
                   WORKING_DIRECTORY ${frontend_dir}
                   COMMENT "Building the page" VERBATIM)

# (4) The scripts the window shell injects into every page, each built alone into
# <build>/apps/desktop/shell-scripts/<name>.js and embedded from there.
set(shell_scripts_dir ${CMAKE_CURRENT_BINARY_DIR}/shell-scripts)
set(shell_script_names page-bridge bridge-world plugins)
set(shell_scripts_built "")
foreach(name ${shell_script_names})
  add_custom_command(OUTPUT ${shell_scripts_dir}/${name}.js
                     COMMAND ${NORVANE_NODE} ${frontend_bin}/vite build --config vite.scripts.config.ts --mode ${name}
                             --logLevel warn --outDir ${shell_scripts_dir}
                     DEPENDS ${frontend_inputs} ${frontend_checked}
                     WORKING_DIRECTORY ${frontend_dir}
                     COMMENT "Building the shell's ${name} script" VERBATIM)
  list(APPEND shell_scripts_built ${shell_scripts_dir}/${name}.js)
endforeach()

if(NORVANE_TESTS)
  # The page's unit tests, under Node, as three processes each taking a third of the test files, so that each
  # ends well within its limit on a busy two-core machine. They are started early beside the long native tests
  # (see the window tests' COST); the limit only ends a run that hangs.
  foreach(shard 1 2 3)
    add_test(NAME frontend.unit.shard${shard}
             COMMAND ${NORVANE_NODE} ${frontend_bin}/vitest run --reporter=dot --shard=${shard}/3
             WORKING_DIRECTORY ${frontend_dir})
    set_tests_properties(frontend.unit.shard${shard} PROPERTIES TIMEOUT 1200 COST 45)
  endforeach()
endif()
