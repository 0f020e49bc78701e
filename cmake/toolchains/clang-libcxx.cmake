# Debian's clang against LLVM's C++ library (libc++, libc++abi). C++ libraries built against
# libstdc++ cannot be linked in: GoogleTest is compiled from its sources here, and the
# benchmarks (Google Benchmark is only packaged for libstdc++) are left out.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(FALLBEAT_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built with the project")
set(FALLBEAT_BENCH OFF CACHE BOOL "Build the benchmarks")
