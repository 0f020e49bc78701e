package org.fallbeat.test;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Random;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.imageio.ImageIO;
import org.fallbeat.app.AppActivity;
import org.fallbeat.app.FallbeatNative;
import org.fallbeat.host.AudioPump;

/**
 * The library as a device runs it, on the desktop JVM: a GL context current on the game thread
 * (TestSurface, as a GLSurfaceView gives one), the library's own sound pulled by the host, keys
 * and text. Three sessions, each started and stopped as an app is:
 *
 * <ol>
 *   <li>Frames: the start scene, the song list and a play, drawn by the library into the
 *       surface and compared with the desktop game's frames of the same input (the desktop runs
 *       headless with an input script written here, its GPU screenshot of the same frame); also
 *       after the context was lost and made anew.
 *   <li>Keys, text and sound: MY MUSIC's filter typed with keys and text, a song chosen with the
 *       gamepad's A, its lanes pressed with a gamepad's shoulder buttons, and every frame
 *       pulled: the song's samples in the pulled sound equal its file's.
 *   <li>In real time, an audio pump on a simulated track with timestamps: a calibration whose
 *       lane-key taps, 40 ms after each click as the listener hears it (a seeded jitter of 10
 *       ms), reach the library late with their own times and offer their median as the audio
 *       offset; the song clock read every frame, its jitter against a position polled from the
 *       track's head.
 * </ol>
 *
 * <p>Arguments: PACKAGE_ROOT DATA_DIR. System properties fallbeat.music, fallbeat.data and
 * fallbeat.desktop (the desktop game; without it the frames are drawn but not compared).
 */
public final class DeviceLibrary {
    static final int W = 1280;
    static final int H = 720;
    static final double FRAME = 1.0 / 60.0;
    static final int RATE = 44100;
    static final double[] BUILTIN_SONGS = {640, 290};
    static final double[] DEVICE_SONGS = {640, 170};
    static final double[] FIRST_ROW = {640, 496};

    static String root;
    static File data;
    static File music;
    static String desktop;

    // Android KeyEvent codes the sessions press.
    static final int KEYCODE_C = 31;
    static final int KEYCODE_D = 32;
    static final int KEYCODE_L = 40;
    static final int KEYCODE_S = 47;
    static final int KEYCODE_BUTTON_A = 96;
    static final int KEYCODE_ESCAPE = 111;
    static final int KEYCODE_DEL = 67;
    static final int[] SHOULDERS = {104, 102, 103, 105}; // L2 L1 R1 R2: lanes 1..4

    private DeviceLibrary() {}

    static void check(boolean condition, String what) {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    static long now() {
        return System.nanoTime() / 1_000_000;
    }

    // --- A session on the virtual clock, its input written as the desktop's script ----------

    static int frame = 0;
    static double virtualTime = 0.0;
    static final StringBuilder script = new StringBuilder();
    static float[] recording; // when not null, every pulled frame is kept
    static int recorded = 0;
    static final float[] pullBuffer = new float[8192 * 2];

    /**
     * A fresh settings store with the same-lanes setting on: every play of a song draws its lanes
     * from the song, as a fresh desktop process does whatever plays came before in this one.
     */
    static void sameLanesStore(File dir) throws IOException {
        check(dir.mkdirs() || dir.isDirectory(), "no data folder " + dir);
        String xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefault version=\"1\">\n"
                + "  <bool key=\"fallbeat.sameLanes\" value=\"true\" />\n</userDefault>\n";
        Files.write(
                new File(dir, "UserDefault.xml").toPath(), xml.getBytes(StandardCharsets.UTF_8));
    }

    static void beginSession(String name) throws IOException {
        frame = 0;
        virtualTime = 0.0;
        script.setLength(0);
        File dir = new File(data, name);
        sameLanesStore(dir);
        check(FallbeatNative.start(W, H, root, dir.getPath()), "start of " + name + " failed");
        check(TestSurface.create(W, H), "no surfaceless GL context");
        check(FallbeatNative.surfaceCreated(W, H), "the library cannot draw into the surface");
        check(FallbeatNative.audioStart(RATE), "the library's sound did not start");
    }

    static void pull(int frames) {
        while (frames > 0) {
            int n = Math.min(frames, pullBuffer.length / 2);
            check(FallbeatNative.audioPull(pullBuffer, n, -1, -1) == n, "a pull gave nothing");
            if (recording != null) {
                int keep = Math.min(n * 2, recording.length - recorded);
                System.arraycopy(pullBuffer, 0, recording, recorded, keep);
                recorded += keep;
            }
            frames -= n;
        }
    }

    /** Frames as the desktop's headless run makes them: its audio first, at 1/60 s each. */
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            long before = (long) Math.floor(virtualTime * RATE + 1e-6);
            virtualTime += FRAME;
            long after = (long) Math.floor(virtualTime * RATE + 1e-6);
            pull((int) (after - before));
            check(FallbeatNative.frame(FRAME), "a frame reports the game ended");
            ++frame;
        }
    }

    /**
     * The script time of what is given before the next frame: just after the end of the last
     * one, so that the desktop feeds it before the same frame, at the song time the library
     * takes it at (its clock then reads the last frame's end).
     */
    static String at() {
        return String.format(Locale.ROOT, "%.4f", frame * 1000.0 / 60.0 + 0.001);
    }

    static void touch(String phase, int id, double x, double y) {
        script.append(at())
                .append(" touch ")
                .append(phase)
                .append(' ')
                .append(id)
                .append(' ')
                .append((int) x)
                .append(' ')
                .append((int) y)
                .append('\n');
        int[] ids = {id};
        float[] xs = {(float) x};
        float[] ys = {(float) (H - y)};
        if (phase.equals("down")) {
            FallbeatNative.touchesBegan(ids, xs, ys, now());
        } else {
            FallbeatNative.touchesEnded(ids, xs, ys, now());
        }
    }

    static void tap(double[] at) {
        touch("down", 20, at[0], at[1]);
        touch("up", 20, at[0], at[1]);
    }

    /** A key by its desktop name and its Android code. */
    static void key(String sdlName, int keyCode, boolean down) {
        script.append(at())
                .append(" key ")
                .append(down ? "down " : "up ")
                .append(sdlName)
                .append('\n');
        if (down) {
            FallbeatNative.keyDown(keyCode, now());
        } else {
            FallbeatNative.keyUp(keyCode, now());
        }
    }

    static void press(String sdlName, int keyCode) {
        key(sdlName, keyCode, true);
        key(sdlName, keyCode, false);
    }

    static void text(String typed) {
        script.append(at()).append(" text ").append(typed).append('\n');
        FallbeatNative.textInput(typed, now());
    }

    // --- Frames against the desktop's ---------------------------------------------------------


    static void savePixels(byte[] rgba, File png) throws IOException {
        BufferedImage out = new BufferedImage(W, H, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int o = (y * W + x) * 4;
                int rgb = (rgba[o] & 255) << 16 | (rgba[o + 1] & 255) << 8 | (rgba[o + 2] & 255);
                out.setRGB(x, y, rgb);
            }
        }
        ImageIO.write(out, "png", png);
    }

    // The desktop runs start as their frames are drawn and are checked at the end, two at a time.
    static final ExecutorService desktopRuns =
            Executors.newFixedThreadPool(
                    2,
                    task -> {
                        Thread t = new Thread(task, "desktop run");
                        t.setDaemon(true); // a failed check ends the program without them
                        return t;
                    });
    static final List<Future<?>> comparisons = new ArrayList<>();

    /**
     * The frame just drawn against the desktop game's frame after the same frames and input:
     * `fallbeat --headless --frames N --input SCRIPT --screenshot PNG` from a fresh data folder.
     */
    static void compareWithDesktop(String name) throws IOException {
        final byte[] ours = TestSurface.readPixels();
        check(ours != null && ours.length == W * H * 4, "no pixels from the surface");
        int lit = 0;
        for (int i = 0; i < ours.length; i += 4 * 97) {
            lit += (ours[i] & 255) + (ours[i + 1] & 255) + (ours[i + 2] & 255) > 60 ? 1 : 0;
        }
        if (lit <= 100) {
            savePixels(ours, new File(data, name + "-empty.png"));
        }
        check(lit > 100, name + ": the library drew an empty frame");
        if (desktop.isEmpty()) {
            System.out.println("frame " + name + ": drawn (no desktop game to compare with)");
            return;
        }
        final File dir = new File(data, "desktop-" + name);
        check(dir.mkdirs(), "no folder " + dir);
        final File input = new File(dir, "input.txt");
        Files.write(input.toPath(), script.toString().getBytes(StandardCharsets.UTF_8));
        final int at = frame;
        comparisons.add(desktopRuns.submit(() -> {
            compare(name, ours, at, dir, input);
            return null;
        }));
    }

    static void compare(String name, byte[] ours, int at, File dir, File input) throws Exception {
        File png = new File(dir, name + ".png");
        sameLanesStore(new File(dir, "data"));
        ProcessBuilder run =
                new ProcessBuilder(
                        desktop, "--headless", "--quiet", "--renderer", "gles",
                        "--root", root,
                        "--data-dir", new File(dir, "data").getPath(),
                        "--music-dir", music.getPath(),
                        "--input", input.getPath(),
                        "--frames", Integer.toString(at),
                        "--screenshot", png.getPath());
        // The desktop game runs as the desktop's tests run it: without the VM's sanitizer
        // settings, and without the sanitizers' __tls_get_addr hook, which can make the leak
        // scan at exit crash by chance where Mesa's dynamic TLS lies (the tests' own setting).
        run.environment().remove("LD_PRELOAD");
        run.environment().put("ASAN_OPTIONS", "intercept_tls_get_addr=0");
        run.environment().remove("LSAN_OPTIONS");
        run.redirectErrorStream(true);
        run.redirectOutput(new File(dir, "log.txt"));
        Process p = run.start();
        check(p.waitFor(120, TimeUnit.SECONDS), name + ": the desktop game did not finish");
        if (p.exitValue() != 0) {
            List<String> log = Files.readAllLines(new File(dir, "log.txt").toPath(),
                    StandardCharsets.UTF_8);
            String tail = String.join("\n", log.subList(Math.max(0, log.size() - 40), log.size()));
            check(false, name + ": the desktop game failed (exit " + p.exitValue() + "), "
                    + dir + "/log.txt ends:\n" + tail);
        }
        BufferedImage theirs = ImageIO.read(png);
        check(theirs != null && theirs.getWidth() == W && theirs.getHeight() == H,
                name + ": the desktop's frame is not " + W + " x " + H);
        int differ = 0;
        int worst = 0;
        int rows = 0;
        for (int y = 0; y < H; ++y) {
            int before = differ;
            for (int x = 0; x < W; ++x) {
                int argb = theirs.getRGB(x, y);
                int o = (y * W + x) * 4;
                int d =
                        Math.max(
                                Math.abs((ours[o] & 255) - ((argb >> 16) & 255)),
                                Math.max(
                                        Math.abs((ours[o + 1] & 255) - ((argb >> 8) & 255)),
                                        Math.abs((ours[o + 2] & 255) - (argb & 255))));
                differ += d > 0 ? 1 : 0;
                worst = Math.max(worst, d);
            }
            rows += differ > before ? 1 : 0;
        }
        System.out.printf(
                Locale.ROOT,
                "frame %s (frame %d): %d of %d pixels differ from the desktop's (largest %d, %d"
                        + " rows)%n",
                name, at, differ, W * H, worst, rows);
        if (differ > 0) {
            savePixels(ours, new File(dir, name + "-library.png"));
        }
        // The library draws as into a window, the desktop's screenshot into a framebuffer object
        // (y the other way up): where a horizontal edge lies exactly on pixel centres, GL's fill
        // rule gives that row to one and not to the other. Drawn as its window draws, the
        // desktop's frames are the library's to the pixel (docs/host.md); here only such a
        // row or two may differ.
        check(rows <= 2 && differ <= W,
                name + ": the library's frame differs from the desktop's; see " + dir);
    }

    /** Waits for every comparison; the first failure fails the program. */
    static int verifyFrames() throws Exception {
        desktopRuns.shutdown();
        for (Future<?> f : comparisons) {
            try {
                f.get();
            } catch (ExecutionException e) {
                if (e.getCause() instanceof Error) {
                    throw (Error) e.getCause();
                }
                throw e;
            }
        }
        return comparisons.size();
    }

    // --- 1. Frames ----------------------------------------------------------------------------

    static void framesSession() throws Exception {
        beginSession("frames");
        check(FallbeatNative.audioPull(new float[4], 4, -1, -1) == 0, "a pull beyond its buffer");
        frames(90);
        compareWithDesktop("start");
        tap(BUILTIN_SONGS);
        frames(130);
        compareWithDesktop("songs");
        tap(FIRST_ROW);
        frames(300);
        int[] status = FallbeatNative.playStatus();
        check(status != null, "no play after the row was tapped");
        check(FallbeatNative.songPosition() > 2.0,
                "the song is not playing on the library's mixer: " + FallbeatNative.songPosition());
        compareWithDesktop("play");
        // The context is lost with every texture, a new one comes: the game draws on.
        check(TestSurface.loseContext(), "no new context");
        check(FallbeatNative.surfaceCreated(W, H), "the library cannot draw after the loss");
        frames(20);
        compareWithDesktop("play-after-context-loss");
        // Without any current context (a surface gone) frames run without drawing.
        TestSurface.release();
        frames(3);
        check(TestSurface.create(W, H), "no context again");
        check(FallbeatNative.surfaceCreated(W, H), "the library cannot draw again");
        check(!AppActivity.calls.contains("playMusic"), "the host's player was called");
        FallbeatNative.stop();
    }

    // --- 2. Keys, text and the sound ----------------------------------------------------------

    static final int CLICKS = 12;

    /** Stereo clicks every 0.5 s from 2 s on, 8 s in all, on the 16-bit grid. */
    static float[] clicks() {
        float[] pcm = new float[RATE * 8 * 2];
        for (int click = 0; click < CLICKS; ++click) {
            int at = RATE * 2 + click * RATE / 2;
            for (int i = 0; i < 300; ++i) {
                double level = (i % 2 == 0 ? 0.8 : -0.8) * (1.0 - i / 300.0);
                float v = Math.round(level * 32768) / 32768f;
                pcm[2 * (at + i)] = v;
                pcm[2 * (at + i) + 1] = i % 3 == 0 ? v : -v;
            }
        }
        return pcm;
    }

    static void writeWav(File file, float[] samples) throws IOException {
        ByteBuffer b = ByteBuffer.allocate(44 + samples.length * 2).order(ByteOrder.LITTLE_ENDIAN);
        b.put("RIFF".getBytes(StandardCharsets.US_ASCII)).putInt(36 + samples.length * 2);
        b.put("WAVEfmt ".getBytes(StandardCharsets.US_ASCII)).putInt(16);
        b.putShort((short) 1).putShort((short) 2).putInt(RATE).putInt(RATE * 4);
        b.putShort((short) 4).putShort((short) 16);
        b.put("data".getBytes(StandardCharsets.US_ASCII)).putInt(samples.length * 2);
        for (float s : samples) {
            b.putShort((short) Math.max(-32768, Math.min(32767, Math.round(s * 32768))));
        }
        Files.write(file.toPath(), b.array());
    }

    static int judged(int[] s) {
        return s[0] + s[1] + s[2] + s[3];
    }

    static void keysSession(float[] song) throws Exception {
        beginSession("keys");
        frames(90);
        tap(DEVICE_SONGS);
        frames(130);
        // The filter takes letters from their keys, beyond ASCII from text; Backspace deletes.
        press("C", KEYCODE_C);
        frames(2);
        press("L", KEYCODE_L);
        frames(30);
        compareWithDesktop("my-music-typed");
        text("\u00e9");
        frames(30);
        compareWithDesktop("my-music-text");
        press("Backspace", KEYCODE_DEL);
        frames(30);
        // The row is highlighted: a gamepad's A plays it, as Return does.
        AppActivity.calls.clear();
        recording = new float[RATE * 40 * 2];
        recorded = 0;
        press("Return", KEYCODE_BUTTON_A);
        int[] status = null;
        for (int i = 0; i < 600 && status == null; ++i) {
            frames(1);
            status = FallbeatNative.playStatus();
        }
        check(status != null, "Return on the filtered row started no play; host calls "
                + AppActivity.calls);
        check(AppActivity.calls.toString().contains("Clicks.wav"),
                "the chosen song was not the filtered one: " + AppActivity.calls);
        // The gamepad's shoulders press all four lanes on alternate frames, to the song's end.
        boolean down = false;
        int shotAt = frame + 150;
        while (FallbeatNative.playStatus() != null && frame < 20000) {
            for (int lane = 0; lane < 4; ++lane) {
                int id = 101 + lane;
                double x = new double[] {175, 500, 770, 1090}[lane];
                script.append(at())
                        .append(down ? " touch up " : " touch down ")
                        .append(id)
                        .append(' ')
                        .append((int) x)
                        .append(" 100\n");
                if (down) {
                    FallbeatNative.keyUp(SHOULDERS[lane], now());
                } else {
                    FallbeatNative.keyDown(SHOULDERS[lane], now());
                }
            }
            down = !down;
            frames(1);
            if (frame == shotAt) {
                compareWithDesktop("play-gamepad");
            }
            int[] s = FallbeatNative.playStatus();
            if (s != null) {
                status = s;
            }
        }
        float[] pulled = Arrays.copyOf(recording, recorded);
        recording = null;
        // The play is in the library's score history: its total reached the host too, and back
        // on MY MUSIC the song's row shows its grade, as the desktop's does.
        check(AppActivity.calls.toString().contains("UpdateLeaderboards("),
                "the play's total did not reach the host: " + AppActivity.calls);
        check(new File(data, "keys/history.sqlite3").length() > 0, "no score history");
        frames(300);
        press("Escape", KEYCODE_ESCAPE); // the results, then the song list, go back
        frames(150);
        tap(DEVICE_SONGS);
        frames(130);
        compareWithDesktop("my-music-after-play");
        check(status[3] == 0 && judged(status) == status[5] && status[5] > 0,
                "the gamepad's lanes missed keys: perfect " + status[0] + ", nice " + status[1]
                        + ", great " + status[2] + ", miss " + status[3] + " of " + status[5]);
        System.out.println("gamepad lanes: " + judged(status) + " keys judged of " + status[5]
                + ", " + status[3] + " missed");

        // The song in the pulled sound: found by its first click (2 s in), then every sample from
        // 1 s in to its end equals the file's (nothing else sounds then).
        int first = -1;
        for (int i = 0; i < pulled.length / 2 && first < 0; ++i) {
            if (Math.abs(pulled[2 * i] - song[2 * RATE * 2]) < 1e-6
                    && Math.abs(pulled[2 * i + 1] - song[2 * RATE * 2 + 1]) < 1e-6
                    && Math.abs(pulled[2 * i + 2] - song[2 * RATE * 2 + 2]) < 1e-6) {
                first = i;
            }
        }
        check(first >= 2 * RATE, "the song's first click is not in the pulled sound");
        int start = first - 2 * RATE;
        int from = RATE * 2; // floats: 1 s in
        check((start * 2 + song.length) <= pulled.length, "the pulled sound ends before the song");
        int differ = 0;
        for (int j = from; j < song.length; ++j) {
            differ += pulled[start * 2 + j] != song[j] ? 1 : 0;
        }
        System.out.printf(
                Locale.ROOT,
                "sound: the song began at pulled frame %d; %d of %d samples (1 s to its end) differ"
                        + " from its file%n",
                start, differ, song.length - from);
        check(differ == 0, "the pulled sound is not the song's samples");
        double tune = 0;
        for (int i = 0; i < Math.min(start * 2, RATE * 2); ++i) {
            tune = Math.max(tune, Math.abs(pulled[i]));
        }
        check(tune > 0.05, "the menu tune and the click were silent before the song: " + tune);
        FallbeatNative.stop();
    }

    // OffsetCalibration: 100 bpm after a 1.2 s lead-in; 16 taps within 150 ms are needed.
    static double clickTime(int i) {
        return 1.2 + 0.6 * i;
    }

    static double storedOffset(File store) throws IOException {
        String xml = new String(Files.readAllBytes(store.toPath()), StandardCharsets.UTF_8);
        Matcher m = Pattern.compile("key=\"fallbeat.audioOffsetMs\" value=\"([-0-9.e]+)\"")
                .matcher(xml);
        check(m.find(), "no audio offset in " + store);
        return Double.parseDouble(m.group(1));
    }

    // --- 3. The song clock in real time, and a calibration on it -----------------------------

    /**
     * A device's track on the monotonic clock: its mixer takes a period of frames at each period
     * boundary and the listener hears it one period later; write() blocks while the buffer is
     * full. The timestamp names the frame heard at the last boundary (at that boundary's time,
     * with a quarter of a millisecond of seeded noise, as a kernel's timestamps have); the
     * playback head, what a host polls from a player, moves a period at a time.
     */
    static final class SimulatedTrack implements AudioPump.Output {
        static final int PERIOD = RATE / 100; // 10 ms
        static final int CAPACITY = PERIOD * 25; // 250 ms
        final long periodNs = 10_000_000L;
        final Random noise = new Random(29);
        volatile long startNs = 0;
        volatile long written = 0;
        volatile int underruns = 0;

        @Override
        public int sampleRate() {
            return RATE;
        }

        @Override
        public int framesPerWrite() {
            return PERIOD;
        }

        @Override
        public void play() {
            startNs = System.nanoTime();
        }

        // Frames the track's mixer has taken by `t`: one period at each boundary.
        long taken(long t) {
            return ((t - startNs) / periodNs + 1) * PERIOD;
        }

        /** The frame the listener hears at `t` (linear: the buffer never runs dry here). */
        double heard(long t) {
            return (t - startNs) * 1e-9 * RATE - PERIOD;
        }

        /** The playback head: frames heard by the last period boundary. */
        long head(long t) {
            long boundary = startNs + (t - startNs) / periodNs * periodNs;
            return Math.max(0, (long) Math.floor(heard(boundary)));
        }

        @Override
        public void write(float[] samples, int frames) {
            while (written + frames - taken(System.nanoTime()) > CAPACITY) {
                java.util.concurrent.locks.LockSupport.parkNanos(500_000);
            }
            if (taken(System.nanoTime()) > written + PERIOD) {
                ++underruns;
            }
            written += frames;
        }

        @Override
        public synchronized boolean timestamp(long[] frameAndNanos) {
            long t = System.nanoTime();
            long boundary = startNs + (t - startNs) / periodNs * periodNs;
            double frameHeard = heard(boundary);
            if (frameHeard < 0) {
                return false;
            }
            frameAndNanos[0] = (long) Math.floor(frameHeard);
            frameAndNanos[1] =
                    boundary
                            + (long) ((frameAndNanos[0] - frameHeard) / RATE * 1e9)
                            + (long) ((noise.nextDouble() - 0.5) * 500_000);
            return true;
        }

        @Override
        public void release() {}
    }

    static double[] residualStats(List<double[]> readings, int column) {
        double mean = 0;
        for (double[] r : readings) {
            mean += r[column] - r[0];
        }
        mean /= readings.size();
        double sum = 0;
        double[] abs = new double[readings.size()];
        for (int i = 0; i < abs.length; ++i) {
            double[] r = readings.get(i);
            double e = (r[column] - r[0]) - mean;
            sum += e * e;
            abs[i] = Math.abs(e);
        }
        Arrays.sort(abs);
        return new double[] {
            Math.sqrt(sum / readings.size()) * 1000.0,
            abs[(int) Math.min(abs.length - 1, Math.floor(abs.length * 0.99))] * 1000.0
        };
    }

    static void tapNow(double[] at) {
        int[] ids = {20};
        float[] xs = {(float) at[0]};
        float[] ys = {(float) (H - at[1])};
        FallbeatNative.touchesBegan(ids, xs, ys, now());
        FallbeatNative.touchesEnded(ids, xs, ys, now());
    }

    /** One frame at the real-time pace; a reading of the clocks at its start is kept. */
    static final class Pace {
        final List<double[]> readings = new ArrayList<>();
        final SimulatedTrack track;
        long next = System.nanoTime();

        Pace(SimulatedTrack track) {
            this.track = track;
        }

        /** Each reading: the time, the library's song clock and the track head polled (s). */
        double[] frame(boolean keep) {
            long t0 = System.nanoTime();
            double clock = FallbeatNative.songPosition();
            long t1 = System.nanoTime();
            long t = (t0 + t1) / 2;
            double[] reading = {t * 1e-9, clock, track.head(t) / (double) RATE};
            if (keep) {
                readings.add(reading);
            }
            check(FallbeatNative.frame(FRAME), "a frame reports the game ended");
            next += (long) (FRAME * 1e9);
            long wait = next - System.nanoTime();
            if (wait > 0) {
                java.util.concurrent.locks.LockSupport.parkNanos(wait);
            } else {
                next = System.nanoTime(); // a late frame does not make the next ones hurry
            }
            return reading;
        }

        void seconds(double s) {
            for (double t = 0; t < s; t += FRAME) {
                frame(false);
            }
        }
    }

    /**
     * In real time with the pump on a simulated track: SETTINGS, CALIBRATE, and a lane-key tap
     * 40 ms (and a seeded jitter of up to 10 ms) after each click as the listener hears it. Each
     * tap carries the moment it happened and reaches the library one to two frames later, as a
     * device's queued events do: the offered offset is the taps' median all the same. The clock
     * is read every frame meanwhile, beside the track's head.
     */
    static void clockSession() throws Exception {
        File dir = new File(data, "clock");
        check(dir.mkdirs(), "no folder " + dir);
        check(FallbeatNative.start(W, H, root, dir.getPath()), "start failed");
        check(TestSurface.create(W, H), "no context");
        check(FallbeatNative.surfaceCreated(W, H), "no drawing");
        check(FallbeatNative.audioStart(RATE), "no sound"); // a new track: frames counted anew
        SimulatedTrack track = new SimulatedTrack();
        AudioPump pump = new AudioPump(track, FallbeatNative::audioPull);
        pump.start();
        Pace pace = new Pace(track);
        pace.seconds(1.5);
        FallbeatNative.keyDown(KEYCODE_S, now()); // the start scene's key for SETTINGS
        FallbeatNative.keyUp(KEYCODE_S, now());
        pace.seconds(1.0);
        FallbeatNative.keyDown(KEYCODE_C, now()); // the settings' key for CALIBRATE
        FallbeatNative.keyUp(KEYCODE_C, now());
        long waited = System.nanoTime();
        while (FallbeatNative.songPosition() <= 0.0 && System.nanoTime() - waited < 20e9) {
            pace.frame(false);
        }
        check(FallbeatNative.songPosition() > 0.0, "the click track does not play in real time");

        Random jitter = new Random(29);
        double[] offsets = new double[16];
        for (int i = 0; i < offsets.length; ++i) {
            offsets[i] = 40.0 + (jitter.nextDouble() * 20.0 - 10.0);
            final double target = clickTime(i) + offsets[i] / 1000.0;
            // The frame on which the listener hears the tap's moment gives its time on the
            // uptime clock; the tap is handed over one to two frames after it.
            double[] r = pace.frame(true);
            while (r[1] + FRAME < target) {
                r = pace.frame(true);
            }
            long tapMs = Math.round((r[0] + (target - r[1])) * 1000.0);
            pace.frame(true);
            pace.frame(true);
            FallbeatNative.keyDown(KEYCODE_D, tapMs);
            FallbeatNative.keyUp(KEYCODE_D, tapMs);
        }
        // The 16th tap ends the track: the clock stands at 0 from here on.
        pace.seconds(0.2);
        tapNow(new double[] {430, 200}); // APPLY
        pace.seconds(0.2);
        pump.stop();
        FallbeatNative.audioStop();

        double[] sorted = offsets.clone();
        Arrays.sort(sorted);
        double median = (sorted[7] + sorted[8]) / 2.0;
        FallbeatNative.enterBackground(); // the store is written
        double stored = storedOffset(new File(dir, "UserDefault.xml"));
        System.out.printf(
                Locale.ROOT,
                "calibration in real time: taps heard at the clicks +40 ms +-10 ms (seed 29),"
                        + " handed over 2 frames late, median %+.2f ms: audio offset %+.0f ms"
                        + " offered and applied%n",
                median, stored);
        check(Math.abs(stored - median) <= 1.5,
                "the calibration offered " + stored + " ms for taps of median " + median);
        FallbeatNative.enterForeground();

        double[] library = residualStats(pace.readings, 1);
        double[] polled = residualStats(pace.readings, 2);
        System.out.printf(
                Locale.ROOT,
                "song clock over %d frames in real time (10 ms periods, %d underruns):"
                        + " library's clock jitter %.3f ms rms, %.3f ms p99;"
                        + " the track head polled %.3f ms rms, %.3f ms p99%n",
                pace.readings.size(), track.underruns, library[0], library[1], polled[0],
                polled[1]);
        check(track.underruns == 0, "the pump let the track run dry");
        check(library[0] < polled[0] / 2,
                "the library's clock is not steadier than a polled position");
        FallbeatNative.stop();
    }

    public static void main(String[] args) throws Exception {
        check(args.length == 2, "usage: DeviceLibrary PACKAGE_ROOT DATA_DIR");
        root = args[0];
        data = new File(args[1]);
        music = new File(System.getProperty("fallbeat.music"));
        desktop = System.getProperty("fallbeat.desktop", "");
        check(music.isDirectory() || music.mkdirs(), "no music folder " + music);
        float[] song = clicks();
        writeWav(new File(music, "Clicks.wav"), song);

        check(!FallbeatNative.surfaceCreated(W, H), "a surface before start");
        check(FallbeatNative.audioPull(new float[4], 2, -1, -1) == 0, "sound before audioStart");
        check(!FallbeatNative.audioStart(100), "sound at 100 Hz");

        framesSession();
        keysSession(song);
        clockSession();
        int compared = verifyFrames();
        check(desktop.isEmpty() || compared == 8, compared + " frames compared");
        System.out.println("DeviceLibrary: passed");
    }
}
