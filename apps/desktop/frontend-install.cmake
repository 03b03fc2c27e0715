# Installs the page's packages with `npm ci` when the lockfile is not the one they were installed from.
# Arguments: NPM, FRONTEND (the page's folder), RECORD (the file that keeps the lockfile's SHA-256).
file(SHA256 ${FRONTEND}/package-lock.json wanted)
set(recorded "")
if(EXISTS ${RECORD})
  file(READ ${RECORD} recorded)
  string(STRIP "${recorded}" recorded)
endif()
if(NOT recorded STREQUAL wanted OR NOT EXISTS ${FRONTEND}/node_modules/.bin)
  execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund WORKING_DIRECTORY ${FRONTEND}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${FRONTEND}")
  endif()
endif()
file(WRITE ${RECORD} "${wanted}\n")
