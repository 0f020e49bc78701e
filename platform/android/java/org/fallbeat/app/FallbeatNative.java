package org.fallbeat.app;

/**
 * The calls a host makes into the game's native library (libfallbeat.so). Loading this class
 * loads the library; its JNI_OnLoad registers these methods and connects the game to the host
 * activity {@code org.fallbeat.app.AppActivity}, found through this class's loader.
 *
 * <p>Every game call (start through playStatus, the sound's start and stop included) must come
 * from one thread, the host's game thread: the one that called {@link #start}, a GLSurfaceView's
 * render thread, where the surface's GL context is current. The game also calls the host activity
 * back on that thread, from inside these calls. Only {@link #audioPull} comes from the host's
 * audio thread. Screen positions are pixels of the host's frame, origin top left. Event times
 * are the events' own (MotionEvent.getEventTime, KeyEvent.getEventTime: the uptime clock, ms);
 * -1 when unknown.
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

    /**
     * The surface of width x height pixels was made, its GL context current on the game thread
     * (GLSurfaceView.Renderer.onSurfaceCreated, then onSurfaceChanged for the size): frames are
     * drawn into it from now on. Call it again whenever the context is new (after it was lost
     * with the surface): the game's textures are made again in it.
     *
     * @return false when the context cannot draw the game (see the log); frames then draw nothing
     */
    public static native boolean surfaceCreated(int width, int height);

    /** Fingers that went down: pointer ids (0 or more) and their positions, same lengths. */
    public static native void touchesBegan(int[] ids, float[] xs, float[] ys, long eventTimeMs);

    public static native void touchesMoved(int[] ids, float[] xs, float[] ys, long eventTimeMs);

    public static native void touchesEnded(int[] ids, float[] xs, float[] ys, long eventTimeMs);

    public static native void touchesCancelled(
            int[] ids, float[] xs, float[] ys, long eventTimeMs);

    /** The device's back button was released. */
    public static native void backKey(long eventTimeMs);

    /**
     * A hardware key went down (KeyEvent.getKeyCode): a keyboard's keys, the lane keys (D F J K
     * unless the settings rebind them) and a gamepad (shoulder buttons L2 L1 R1 R2 press the
     * lanes; the pad, A, B, Start and Select walk the menus). Repeats are dropped.
     */
    public static native void keyDown(int keyCode, long eventTimeMs);

    public static native void keyUp(int keyCode, long eventTimeMs);

    /**
     * Text typed by a keyboard or an input method (the MY MUSIC filter takes it). Letters and
     * digits also come as their keys; text beyond ASCII comes only this way.
     */
    public static native void textInput(String text, long eventTimeMs);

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
     * From now on the library plays the menu tune, the effects and the songs itself, on one mixer
     * at sampleRate Hz (8000 to 192000), and the host pulls the sound with {@link #audioPull}
     * into its AudioTrack: the host activity's song player (initPlayerWithURL to
     * getMusicCurTimes) is no longer called. Call it again for a new track (the frame count
     * restarts). Game thread.
     *
     * @return false for a rate out of range
     */
    public static native boolean audioStart(int sampleRate);

    /** Back to the host activity's song player; the library's sound stops. Game thread. */
    public static native void audioStop();

    /**
     * The host's audio thread: fills the first 2 x frames floats of buffer with the next frames
     * of interleaved stereo in -1..1, for AudioTrack.write(buffer, 0, 2 * frames,
     * WRITE_BLOCKING). presentedFrame and presentedNanos are the track's latest AudioTimestamp
     * (framePosition, counted over the frames pulled since audioStart, and nanoTime), or -1 and
     * -1 while the track has none: they place the song clock on what the listener hears.
     *
     * @return frames filled: frames, or 0 (silence) before audioStart or for a buffer too small
     */
    public static native int audioPull(
            float[] buffer, int frames, long presentedFrame, long presentedNanos);

    /**
     * The song position the play reads, in seconds, while the library's mixer plays a song; -1
     * when it plays none (or the host plays the songs). Game thread.
     */
    public static native double songPosition();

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

    /** As {@link #analyzePcm}, for the chart of a difficulty (as {@link #analyzeFileAtLevel}). */
    public static native int[][] analyzePcmAtLevel(
            float[] samples, int channels, int sampleRate, int level);
}
