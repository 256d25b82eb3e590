# Project functions: leaf CMakeLists.txt files only declare what they build.

set(CMAKE_AUTOMOC ON)

# lld links where the system has it: every test program and benchmark links
# the same large static libraries, which the default linker took four times
# as long over.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LV_HAVE_LLD)
if(LV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(LV_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)

# Precompiled headers of every target: the Qt headers nearly every file
# includes.
set(LV_PCH_CORE <QString> <QVariant> <QDateTime> <QStringList> <QHash> <QMap> <QList>
    <QSqlDatabase> <QSqlQuery> <QSqlError> <QSqlRecord> <memory> <vector> <functional> <stdexcept>)
set(LV_PCH_WIDGETS ${LV_PCH_CORE} <QWidget> <QDialog> <QMainWindow> <QLabel> <QPushButton>
    <QLineEdit> <QLayout> <QMenu> <QAction>)

function(_lv_common target)
  # A file added to the folder later must make moc look again, but the moc
  # step only reruns for files it has already seen. When the list of sources
  # differs from the last configure, drop moc's timestamp so that it runs.
  get_target_property(srcs ${target} SOURCES)
  set(listfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(JOIN "\n" content ${srcs})
  set(old "")
  if(EXISTS ${listfile})
    file(READ ${listfile} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${listfile} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  target_compile_options(${target} PRIVATE ${LV_WARNINGS})
  # Includes always name their folder: #include "core/db/Database.h".
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Sources of a folder (sub-folders that are libraries or test programs of
# their own excluded); has_cpp tells whether there is anything to compile.
function(_lv_collect out_srcs out_has_cpp dir excludes)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  foreach(ex IN LISTS excludes)
    list(FILTER srcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/${ex}/")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  set(${out_srcs} ${srcs} PARENT_SCOPE)
  if(cpps)
    set(${out_has_cpp} TRUE PARENT_SCOPE)
  else()
    set(${out_has_cpp} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Test programs compile their sources in batches: one compiler run per batch
# of LV_BATCH files, so that the Qt and GoogleTest headers and the templates
# every file instantiates are read and compiled once a batch instead of once a
# file; a precompiled header per test program cost more than it saved, in
# system time above all. A batch opens with the headers the precompiled header
# gave each file, then includes its files by their path from the source
# folder, so that checkouts elsewhere share ccache's results. A file named
# ALONE (a helper of its own shares a name with another file's) is a batch of
# its own. LV_BATCH 0: every file compiled alone on the precompiled header.
# Libraries are compiled the same way (LV_LIB_BATCH, eight files a batch; 0
# compiles each alone, so that an edit recompiles one file, not eight): a
# helper local to a file (anonymous namespace, static) therefore needs a name
# no other file of its library gives its own, and a `using namespace` at a
# file's namespace scope reaches the files after it in its batch (a name two
# such namespaces hold is then written with its namespace).
set(LV_BATCH 8 CACHE STRING "Test sources compiled together in one batch (0: each alone)")
set(LV_LIB_BATCH 8 CACHE STRING "Library sources compiled together in one batch (0: each alone)")

# _lv_write_batch(<file> <text>): written only when it changes, as a new date
# would compile it again.
function(_lv_write_batch file text)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()

# _lv_batches(<target> <folder> <files a batch> <headers every file gets> <files compiled alone...>)
function(_lv_batches target dir size pch)
  if(size LESS 1)
    target_precompile_headers(${target} PRIVATE ${pch})
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  set(alone)
  foreach(f IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${f})
      message(FATAL_ERROR "${target}: ${dir}/${f}, named to be compiled alone, is not there")
    endif()
    list(APPEND alone ${PROJECT_SOURCE_DIR}/${dir}/${f})
  endforeach()
  set(shared ${srcs})
  if(alone)
    list(REMOVE_ITEM shared ${alone})
  endif()
  set(prelude "")
  foreach(h IN LISTS pch)
    string(APPEND prelude "#include ${h}\n")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(batches)
  set(text "")
  set(n 0)
  list(LENGTH shared left)
  foreach(f IN LISTS shared)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR n "${n} + 1")
    math(EXPR left "${left} - 1")
    if(n EQUAL size OR left EQUAL 0)
      list(LENGTH batches i)
      _lv_write_batch(${out}/batch_${i}.cpp "${prelude}${text}")
      list(APPEND batches ${out}/batch_${i}.cpp)
      set(text "")
      set(n 0)
    endif()
  endforeach()
  foreach(f IN LISTS alone)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    get_filename_component(stem ${f} NAME_WE)
    _lv_write_batch(${out}/alone_${stem}.cpp "${prelude}#include \"${rel}\"\n")
    list(APPEND batches ${out}/alone_${stem}.cpp)
  endforeach()
  set_source_files_properties(${srcs} PROPERTIES HEADER_FILE_ONLY ON)
  # A file's anonymous namespace, included into its batch, is the batch's
  # own: GCC's warning about types of it in a "header" does not apply.
  set_source_files_properties(${batches} PROPERTIES SKIP_AUTOGEN ON
                              COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
  target_sources(${target} PRIVATE ${batches})
endfunction()

# lv_add_library(NAME DIR <folder> [WIDGETS] [EXCLUDE <subfolder>...] [ALONE <file>...]
#                [DEPENDS <targets>...])
# Takes every .cpp/.h under the folder (sub-folders that are libraries of their
# own are excluded), compiled in batches when LV_LIB_BATCH says so; ALONE
# names files (under the folder) that are then batches of their own.
function(lv_add_library name)
  cmake_parse_arguments(A "WIDGETS" "DIR" "EXCLUDE;ALONE;DEPENDS" ${ARGN})
  _lv_collect(srcs has_cpp ${A_DIR} "${A_EXCLUDE}")
  if(NOT has_cpp)
    # Nothing built here yet: an empty library that passes its dependencies on.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPENDS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  _lv_common(${name})
  target_link_libraries(${name} PUBLIC ${A_DEPENDS})
  if(A_WIDGETS)
    _lv_batches(${name} ${A_DIR} ${LV_LIB_BATCH} "${LV_PCH_WIDGETS}" ${A_ALONE})
  else()
    _lv_batches(${name} ${A_DIR} ${LV_LIB_BATCH} "${LV_PCH_CORE}" ${A_ALONE})
  endif()
endfunction()

# lv_add_program(NAME SOURCES <files> DEPENDS <targets>)
function(lv_add_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _lv_common(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS})
endfunction()

# lv_add_test(NAME DIR <folder> [BOTH_ENGINES] [EXCLUDE <subfolder>...] [ALONE <file>...]
#             DEPENDS <targets>):
# one GoogleTest program per test folder, every test case registered with
# CTest. BOTH_ENGINES registers every case a second time, named "pg.<case>",
# to run on the throwaway PostgreSQL server the test command starts (the
# fixture lv_pg); the same fixture chooses the engine from the environment.
# ALONE names files (under the folder) compiled outside the batches.
function(lv_add_test name)
  cmake_parse_arguments(A "BOTH_ENGINES" "DIR" "EXCLUDE;ALONE;DEPENDS" ${ARGN})
  _lv_collect(srcs has_cpp ${A_DIR} "${A_EXCLUDE}")
  if(NOT has_cpp)
    return()
  endif()
  add_executable(${name} ${srcs})
  _lv_common(${name})
  _lv_batches(${name} ${A_DIR} ${LV_BATCH} "${LV_PCH_WIDGETS};<gtest/gtest.h>" ${A_ALONE})
  # What the tests test are the libraries, built as delivered; the tests' own
  # code only drives them and is compiled without optimisation: a test
  # program's batches then compile in a sixth less time (a fresh build on two
  # cores spends a third of its time on them) and the tests run no slower,
  # their time being the libraries', the server's and the program's start.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O0>)
  target_link_libraries(${name} PRIVATE lv_testkit ${A_DEPENDS} GTest::gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(A_BOTH_ENGINES AND LV_TEST_SERVER)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "pg."
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      PROPERTIES ENVIRONMENT LV_TEST_PG=${CMAKE_BINARY_DIR}/pg FIXTURES_REQUIRED lv_pg)
  endif()
  # Test programs find their helpers (lv_dbholder, template.db, sample
  # modules) beside themselves in build/tests.
endfunction()

# lv_add_resources(DIR <folder>): every file under the folder is copied into the
# program folder, keeping its sub-folders (language file, report templates,
# images); a file changed in the sources is copied again at the next build.
function(lv_add_resources)
  cmake_parse_arguments(A "" "DIR" "" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/${A_DIR})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*)
  set(outputs)
  foreach(f IN LISTS files)
    add_custom_command(OUTPUT ${LV_BIN_DIR}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src}/${f} ${LV_BIN_DIR}/${f}
      DEPENDS ${src}/${f}
      COMMENT "Resource ${f}")
    list(APPEND outputs ${LV_BIN_DIR}/${f})
  endforeach()
  add_custom_target(lv_resources ALL DEPENDS ${outputs})
endfunction()
