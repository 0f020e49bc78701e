// Stands in for the JVM tests when the build found no JDK, so the skip shows in every run.
#include <gtest/gtest.h>

TEST(JvmHostBackend, NeedsAJdk) {
    GTEST_SKIP() << "No JDK was found when the build was configured (jni.h, libjvm and javac; "
                    "set JAVA_HOME or install openjdk-17-jdk-headless): the JVM host backend "
                    "is not built and its tests do not run.";
}
