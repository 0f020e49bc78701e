package org.fallbeat.app;

/**
 * The calls a host makes into the game's native library (libfallbeat.so). Loading this class
 * loads the library; its JNI_OnLoad registers these methods and connects the game to the host
 * activity {@code org.fallbeat.app.AppActivity}, found through this class's loader.
 *
 * <p>Every game call (start through playStatus) must come from one thread, the host's game
 * thread: the one that called {@link #start}. The game also calls the host activity back on that
 * thread, from inside these calls. Screen positions are pixels of the host's frame, origin top
 * left.
 */
public final class FallbeatNative {
    static {
        System.loadLibrary("fallbeat");
    }

    private FallbeatNative() {}

    /**
     * Sets the engine up and launches the game with a frame of width x height pixels.
     *
     * @param packageRoot the folder that holds the game package's res/ folder
     * @param writablePath the game's own folder (settings store); created when missing
     * @return false when the arguments are unusable or the launch failed (see the log); while
     *     the game runs, a second call only adopts the new frame size and returns true
     */
    public static native boolean start(
            int width, int height, String packageRoot, String writablePath);

    /**
     * Runs one frame of the given seconds (clamped to 0..0.25).
     *
     * @return false when the game is not running or has asked to end
     */
    public static native boolean frame(double seconds);

    /** Fingers that went down: pointer ids (0 or more) and their positions, same lengths. */
    public static native void touchesBegan(int[] ids, float[] xs, float[] ys);

    public static native void touchesMoved(int[] ids, float[] xs, float[] ys);

    public static native void touchesEnded(int[] ids, float[] xs, float[] ys);

    public static native void touchesCancelled(int[] ids, float[] xs, float[] ys);

    /** The device's back button was released. */
    public static native void backKey();

    /** The app went to the background: frames stop and an unpaused song is paused. */
    public static native void enterBackground();

    /** The app is back: frames run again and the song resumes unless a play is paused. */
    public static native void enterForeground();

    /** The frame (surface) changed size, pixels. */
    public static native void resize(int width, int height);

    /** Saves the player record and tears the engine down; start may be called again. */
    public static native void stop();

    /**
     * The counts of the play that is showing: {perfect, nice, great, miss, score, keys of the
     * chart}, or null when no play is showing.
     */
    public static native int[] playStatus();

    /**
     * Decodes and analyses a song file with the game's own analysis (MP3, Ogg Vorbis, FLAC,
     * WAV): {heights, times in ms}, one element per analysis frame, or null when the file
     * cannot be analysed. A host's processMusicFile can serve getPixHeight,
     * getPixHeightMillTimes and getPixNumFrames from it. Any thread.
     */
    public static native int[][] analyzeFile(String path);

    /**
     * As {@link #analyzeFile}, for the chart of a difficulty: 0 easy, 1 normal (the same as
     * analyzeFile), 2 hard; any other level is refused (null). The host's setAnalysisLevel
     * hands its level here.
     */
    public static native int[][] analyzeFileAtLevel(String path, int level);

    /**
     * Analyses decoded audio (interleaved samples in -1..1, 1 to 8 channels, 8000 to 384000 Hz),
     * for hosts that decode songs themselves: the same result as {@link #analyzeFile}.
     */
    public static native int[][] analyzePcm(float[] samples, int channels, int sampleRate);
}
