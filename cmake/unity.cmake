# Unity builds: every library and program of the build compiles its sources in batches of
# QVX_UNITY_BATCH_SIZE files, one compiler run per batch, so that the headers the files share (the
# standard library, Qt, GoogleTest) are parsed and instantiated once per batch instead of once per
# file. Included at the end of the top-level CMakeLists.txt, once every target exists.
#
# One batch is one translation unit: the names that a file keeps to itself (an anonymous
# namespace, `static`, a macro, `using namespace`) are seen by the files after it in the batch.
# Two files of one library that define the same such name fail to compile together, or, worse,
# two overloads of one name meet and a call silently takes the other file's. So:
#   - give such names a meaning the whole library can share (or share the helper itself in a
#     header), and #undef a file's own macros at its end;
#   - a file that cannot be changed now goes into QVX_UNITY_ALONE below and compiles by itself;
#   - `cmake -DQVX_UNITY=OFF` builds file by file, as before: it shows a file that compiles only
#     because an earlier file of its batch included a header for it.
# A file listed below that no longer exists stops the configuration, so the list cannot rot.

# 32 files a batch: a batch's shared headers (the standard library, Qt, GoogleTest, the
# library's own) cost the same whatever its size, about five seconds of CPU for a test batch under
# the sanitizers; 16 files a batch took a quarter less compile time than 8, and 32 puts most
# libraries and test programs in one batch each.
set(QVX_UNITY_BATCH_SIZE 32 CACHE STRING "Source files per unity batch")

# Files compiled on their own, each with the internal names it shares with another file of its
# library (or, in brackets, the header whose name it shadows). Remove a line once the names are
# made distinct.
set(QVX_UNITY_ALONE
)

# Every target of the build, folder by folder.
function(qvx_unity_collect dir targets_var dirs_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(all_targets ${${targets_var}} ${targets})
  set(all_dirs ${${dirs_var}} ${dir})
  foreach(sub IN LISTS subdirs)
    qvx_unity_collect(${sub} all_targets all_dirs)
  endforeach()
  set(${targets_var} ${all_targets} PARENT_SCOPE)
  set(${dirs_var} ${all_dirs} PARENT_SCOPE)
endfunction()

if(QVX_UNITY)
  set(qvx_unity_targets "")
  set(qvx_unity_dirs "")
  qvx_unity_collect(${PROJECT_SOURCE_DIR} qvx_unity_targets qvx_unity_dirs)
  foreach(target IN LISTS qvx_unity_targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                                 UNITY_BUILD_BATCH_SIZE ${QVX_UNITY_BATCH_SIZE})
      # GCC warns when a class of external linkage derives from one in an anonymous namespace
      # outside the main file, meaning a header; in a batch every file is included, so a test
      # fixture kept in its file's anonymous namespace would warn in its TEST_F classes.
      if(type STREQUAL "EXECUTABLE")
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      endif()
    endif()
  endforeach()
  # Source properties belong to the folder that made the target; a file may be compiled into the
  # targets of several folders (the fake controller's TCP layer), so every folder gets them.
  foreach(file IN LISTS QVX_UNITY_ALONE)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "cmake/unity.cmake: ${file} is listed in QVX_UNITY_ALONE but does not "
                          "exist: remove it from the list.")
    endif()
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${qvx_unity_dirs}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endif()
