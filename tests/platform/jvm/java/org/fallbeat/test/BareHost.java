// A host that lacks most methods and has one under another signature: the missing-method paths.
package org.fallbeat.test;

public final class BareHost {
    private BareHost() {}

    public static double getMusicCurTimes() { return 12.5; }
    // The game asks for "getMusicTimes" with "()D"; this one is "()I".
    public static int getMusicTimes() { return 180; }
}
