# Cross build for aarch64 Linux with Debian's cross compiler and the :arm64 multiarch -dev packages;
# test programs run under qemu-user (scripts/cross-test.sh aarch64 installs all of it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# Target libraries and headers live in the multiarch folders of the host's own tree.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The target's JDK for jni.h, libjvm and the java that loads our library (under qemu-user);
# class files are the same everywhere, so the host's javac compiles the test classes.
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-arm64 CACHE PATH "JDK of the target")
set(FALLBEAT_JAVAC /usr/bin/javac CACHE FILEPATH "javac of the build machine")
set(FALLBEAT_JAVA ${CMAKE_CURRENT_LIST_DIR}/java-aarch64.sh CACHE FILEPATH "java of the target")
set(FALLBEAT_DESKTOP OFF CACHE BOOL "Build the SDL2 desktop platform and the native tools")
set(FALLBEAT_BENCH OFF CACHE BOOL "Build the benchmarks")
