package org.fallbeat.test;

/**
 * A GL surface on the desktop, as a GLSurfaceView gives the game thread on a device: a
 * surfaceless EGL context current on the calling thread, drawing into an off-screen frame.
 */
final class TestSurface {
    static {
        System.loadLibrary("fallbeat_testsurface");
    }

    private TestSurface() {}

    /** Makes the context (once) current on this thread with a new frame of width x height. */
    static native boolean create(int width, int height);

    /** The frame as RGBA bytes, rows from the top. */
    static native byte[] readPixels();

    /** The context is lost with all its GL objects; a new one is made current. */
    static native boolean loseContext();

    /** The context is gone and none is current. */
    static native void release();
}
