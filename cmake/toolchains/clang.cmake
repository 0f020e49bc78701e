# Debian's clang against the system's C++ library (libstdc++).
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
