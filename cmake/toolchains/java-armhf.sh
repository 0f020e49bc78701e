#!/bin/sh
# The target's java under qemu-user, for tests that start a JVM program of the cross build.
exec qemu-arm-static /usr/lib/jvm/java-17-openjdk-armhf/bin/java "$@"
