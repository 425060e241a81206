# The installed kadrelle, run from a folder of its own: cmake --install puts
# the program and the example sessions into a prefix, and the program there
# paints the built-in demo (with and without the paint command), paints
# every installed example session and lists the presets, each byte for byte
# as the built program does with the sources' examples.
#
#   cmake -DBUILD_DIR=<build folder> -DWORK_DIR=<scratch folder>
#         -DKADRELLE=<the built kadrelle> -DEXAMPLES_DIR=<the sources' examples/>
#         -P install_test.cmake
foreach(variable BUILD_DIR WORK_DIR KADRELLE EXAMPLES_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install_test.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(run ${WORK_DIR}/run)
set(expected ${WORK_DIR}/expected)
file(MAKE_DIRECTORY ${run} ${expected})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${prefix} failed (${status}):\n${output}")
endif()
set(installed ${prefix}/bin/kadrelle)
if(NOT EXISTS ${installed} OR IS_DIRECTORY ${installed})
  message(FATAL_ERROR "${installed} was not installed:\n${output}")
endif()

# run(OUTPUT DIR PROGRAM ARGS...): PROGRAM run in DIR must exit 0; its
# standard output goes to the file OUTPUT.
function(run output dir program)
  execute_process(COMMAND ${program} ${ARGN} WORKING_DIRECTORY ${dir} RESULT_VARIABLE status
                  OUTPUT_FILE ${output} ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "${program} ${arguments} in ${dir} failed (${status}):\n${errors}")
  endif()
endfunction()

# same(NAME FILE EXPECTED): both written, not empty, and byte-identical.
set(checked 0)
function(same name file expected_file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${name}: the installed kadrelle wrote no ${file}")
  endif()
  file(SIZE ${expected_file} size)
  if(size EQUAL 0)
    message(FATAL_ERROR "${name}: the built kadrelle wrote nothing into ${expected_file}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${file} ${expected_file} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name}: ${file} differs from ${expected_file}")
  endif()
  math(EXPR checked "${checked} + 1")
  set(checked ${checked} PARENT_SCOPE)
  message(STATUS "ok ${name} (${size} bytes)")
endfunction()

run(${expected}/demo.out ${expected} ${KADRELLE} paint -o demo.svg)
run(${run}/demo.out ${run} ${installed} paint -o demo.svg)
same("the built-in demo" ${run}/demo.svg ${expected}/demo.svg)
run(${run}/default.out ${run} ${installed})
same("kadrelle without a command" ${run}/kadrelle.svg ${expected}/demo.svg)

run(${expected}/presets.out ${expected} ${KADRELLE} presets)
run(${run}/presets.out ${run} ${installed} presets)
same("kadrelle presets" ${run}/presets.out ${expected}/presets.out)

# Every session of examples/ is installed, with the document it names.
file(GLOB sessions RELATIVE ${EXAMPLES_DIR} ${EXAMPLES_DIR}/*-session.json)
if(NOT sessions)
  message(FATAL_ERROR "no example sessions in ${EXAMPLES_DIR}")
endif()
set(installed_examples ${prefix}/share/kadrelle/examples)
foreach(session IN LISTS sessions)
  string(REPLACE ".json" "" name ${session})
  run(${expected}/${name}.out ${EXAMPLES_DIR} ${KADRELLE} paint --session ${session} -o ${expected}/${name}.svg)
  run(${run}/${name}.out ${run} ${installed} paint --session ${installed_examples}/${session} -o ${name}.svg)
  same("the installed ${session}" ${run}/${name}.svg ${expected}/${name}.svg)
endforeach()

message(STATUS "${checked} outputs of the installed kadrelle as the built one's")
