package org.fallbeat.test;

import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.fallbeat.app.AppActivity;
import org.fallbeat.app.FallbeatNative;

/**
 * Drives the game through libfallbeat.so as an Android host would: loads the library, starts
 * the game on a phone-sized frame, taps through the menus to a song and taps the lanes until
 * the play's first judgement; once with a built-in song, once more after a restart with a device
 * song that the library itself analyses. Exits non-zero on the first failed check.
 *
 * <p>Arguments: PACKAGE_ROOT DATA_DIR. System properties: see AppActivity.
 */
public final class PlayThroughLibrary {
    // A 20:9 phone in landscape: the 1280 x 720 design is shown at 1.5 x with 240 px borders.
    static final int WIDTH = 2400;
    static final int HEIGHT = 1080;
    static final double SCALE = 1.5;
    static final double BORDER = 240;
    static final double FRAME = 1.0 / 60.0;
    // Design points (origin lower left) of the start scene's buttons, the first song row and
    // the four lanes' touch boxes.
    static final double[] BUILTIN_SONGS = {640, 290};
    static final double[] DEVICE_SONGS = {640, 170};
    static final double[] FIRST_ROW = {640, 496};
    static final double[] LANE_X = {175, 495, 770, 1090};
    static final double LANE_Y = 100;

    private PlayThroughLibrary() {}

    static void check(boolean condition, String what) {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    /** The uptime clock a device stamps its events on, ms. */
    static long now() {
        return System.nanoTime() / 1_000_000;
    }

    static float px(double designX) {
        return (float) (BORDER + designX * SCALE);
    }

    static float py(double designY) {
        return (float) (HEIGHT - designY * SCALE);
    }

    static void frames(double seconds) {
        for (double t = 0; t < seconds; t += FRAME) {
            AppActivity.advance(FRAME);
            check(FallbeatNative.frame(FRAME), "a frame reports the game ended");
        }
    }

    static void tap(double[] at, int id) {
        int[] ids = {id};
        float[] xs = {px(at[0])};
        float[] ys = {py(at[1])};
        FallbeatNative.touchesBegan(ids, xs, ys, now());
        FallbeatNative.touchesEnded(ids, xs, ys, now());
    }

    static int judged(int[] status) {
        return status[0] + status[1] + status[2] + status[3];
    }

    /**
     * From the start scene: picks the song list with `button`, taps the first row, waits for
     * the song to play and taps all four lanes on alternate frames until the first judgement.
     * Returns the play's counts then.
     */
    static int[] playFirstRow(double[] button) {
        frames(1.0); // loading scene, then the start scene faded in
        check(FallbeatNative.playStatus() == null, "a play status on the start scene");
        tap(button, 20);
        frames(2.0); // the main scene: the list is built at 0.5 s, the curtain gone at 1.3 s
        tap(FIRST_ROW, 20);
        for (int i = 0; i < 600 && !AppActivity.playing; ++i) {
            frames(FRAME);
        }
        check(AppActivity.playing, "the song never started playing; host calls " + AppActivity.calls);
        int[] status = FallbeatNative.playStatus();
        check(status != null && status.length == 6, "no play status during a play");
        check(status[5] > 0, "the chart has no keys");
        check(judged(status) == 0, "a judgement before any key fell");

        int[] ids = {1, 2, 3, 4};
        float[] xs = new float[4];
        float[] ys = new float[4];
        for (int lane = 0; lane < 4; ++lane) {
            xs[lane] = px(LANE_X[lane]);
            ys[lane] = py(LANE_Y);
        }
        boolean down = false;
        for (int frame = 0; frame < 60 * 60 && judged(status) == 0; ++frame) {
            if (down) {
                FallbeatNative.touchesEnded(ids, xs, ys, now());
            } else {
                FallbeatNative.touchesBegan(ids, xs, ys, now());
            }
            down = !down;
            frames(FRAME);
            status = FallbeatNative.playStatus();
            check(status != null, "the play ended before its first judgement");
        }
        if (down) {
            FallbeatNative.touchesEnded(ids, xs, ys, now());
        }
        check(judged(status) == 1, "no single first judgement: " + describe(status));
        check(status[3] == 0, "the first key was missed though every lane was tapped");
        return status;
    }

    static final int RATE = 44100;
    static final int CLICKS = 30;

    /** Stereo clicks every 0.5 s from 2 s on, 18 s in all. */
    static float[] clicks() {
        float[] pcm = new float[RATE * 18 * 2];
        for (int click = 0; click < CLICKS; ++click) {
            int at = RATE * 2 + click * RATE / 2;
            for (int i = 0; i < 300; ++i) {
                // On the 16-bit grid, so that the file holds exactly these samples.
                float v = Math.round((i % 2 == 0 ? 0.8 : -0.8) * (1.0 - i / 300.0) * 32768) / 32768f;
                pcm[2 * (at + i)] = v;
                pcm[2 * (at + i) + 1] = v;
            }
        }
        return pcm;
    }

    /** 16-bit PCM WAV of interleaved stereo samples. */
    static void writeWav(File file, float[] samples) {
        ByteBuffer b = ByteBuffer.allocate(44 + samples.length * 2).order(ByteOrder.LITTLE_ENDIAN);
        b.put("RIFF".getBytes(StandardCharsets.US_ASCII)).putInt(36 + samples.length * 2);
        b.put("WAVEfmt ".getBytes(StandardCharsets.US_ASCII)).putInt(16);
        b.putShort((short) 1).putShort((short) 2).putInt(RATE).putInt(RATE * 4);
        b.putShort((short) 4).putShort((short) 16);
        b.put("data".getBytes(StandardCharsets.US_ASCII)).putInt(samples.length * 2);
        for (float s : samples) {
            b.putShort((short) Math.round(s * 32768));
        }
        try {
            Files.write(file.toPath(), b.array());
        } catch (IOException e) {
            throw new AssertionError("cannot write " + file, e);
        }
    }

    static String describe(int[] s) {
        return String.format(
                "perfect %d, nice %d, great %d, miss %d, score %d, %d keys",
                s[0], s[1], s[2], s[3], s[4], s[5]);
    }

    public static void main(String[] args) {
        check(args.length == 2, "usage: PlayThroughLibrary PACKAGE_ROOT DATA_DIR");
        String root = args[0];
        String data = args[1];
        File music = new File(System.getProperty("fallbeat.music"));
        check(music.isDirectory() || music.mkdirs(), "no music folder " + music);
        float[] clicks = clicks();
        File song = new File(music, "Clicks.wav");
        writeWav(song, clicks);

        // Calls before a start and starts with unusable arguments leave the game stopped.
        check(!FallbeatNative.frame(FRAME), "a frame before start");
        check(FallbeatNative.playStatus() == null, "a play status before start");
        FallbeatNative.backKey(now());
        check(!FallbeatNative.start(0, HEIGHT, root, data), "started with a zero width");
        check(
                !FallbeatNative.start(WIDTH, HEIGHT, root + "/no-such-folder", data),
                "started without a game package");
        check(!FallbeatNative.start(WIDTH, HEIGHT, null, data), "started with a null root");
        check(!FallbeatNative.frame(FRAME), "a frame after failed starts");

        // A built-in song.
        check(FallbeatNative.start(WIDTH, HEIGHT, root, data), "start failed");
        int[] first = playFirstRow(BUILTIN_SONGS);
        check(
                AppActivity.url.startsWith("res/music/"),
                "the built-in song was not opened by its package path: " + AppActivity.url);
        System.out.println("built-in song " + AppActivity.url + ": " + describe(first));

        // Malformed input is refused without harm: unequal lengths, null arrays, negative ids.
        FallbeatNative.touchesBegan(new int[] {1, 2}, new float[] {1}, new float[] {1}, now());
        FallbeatNative.touchesBegan(null, null, null, now());
        int[] negative = {-1};
        float[] laneX = {px(175)};
        float[] laneY = {py(100)};
        FallbeatNative.touchesBegan(negative, laneX, laneY, now());
        FallbeatNative.touchesEnded(negative, laneX, laneY, now());
        frames(FRAME);

        // Background pauses the song, foreground resumes it.
        AppActivity.calls.clear();
        FallbeatNative.enterBackground();
        check(!AppActivity.playing, "the song plays on in the background");
        check(FallbeatNative.frame(FRAME), "a frame in the background reports an end");
        FallbeatNative.enterForeground();
        check(AppActivity.playing, "the song did not resume in the foreground");
        check(
                AppActivity.calls.equals(List.of("pauseMusic", "playMusic")),
                "background and foreground made the host calls " + AppActivity.calls);

        // A restart, then a device song from the music folder, analysed through the library.
        FallbeatNative.stop();
        check(!FallbeatNative.frame(FRAME), "a frame after stop");
        check(new File(data, "UserDefault.xml").isFile(), "no settings store after stop");
        AppActivity.calls.clear();
        AppActivity.playing = false;
        check(FallbeatNative.start(WIDTH, HEIGHT, root, data), "restart failed");
        int[] device = playFirstRow(DEVICE_SONGS);
        List<String> analysed = new ArrayList<>();
        for (String call : AppActivity.calls) {
            if (call.startsWith("processMusicFile(")) {
                analysed.add(call);
            }
        }
        check(!analysed.isEmpty(), "the device song was not analysed");
        check(AppActivity.analyses() == 1,
                "the library analysed " + AppActivity.analyses() + " songs");
        check(AppActivity.url.startsWith("/"), "the device song was opened as " + AppActivity.url);
        System.out.println("device song " + AppActivity.url + ": " + describe(device));

        // Decoded audio gives the frames of its file.
        int[][] fromPcm = FallbeatNative.analyzePcm(clicks, 2, RATE);
        int[][] fromFile = FallbeatNative.analyzeFile(song.getPath());
        check(fromPcm != null && fromPcm.length == 2, "no frames from decoded audio");
        check(fromFile != null && fromFile.length == 2, "no frames from the song file");
        check(
                Arrays.equals(fromPcm[0], fromFile[0]) && Arrays.equals(fromPcm[1], fromFile[1]),
                "decoded audio and its file analyse differently");
        int rises = 0;
        for (int i = 1; i < fromPcm[0].length; ++i) {
            rises += fromPcm[0][i] > fromPcm[0][i - 1] + 200 ? 1 : 0;
        }
        check(rises >= CLICKS - 2 && rises <= CLICKS, rises + " rises for " + CLICKS + " clicks");
        check(FallbeatNative.analyzePcm(clicks, 0, RATE) == null, "audio of 0 channels analysed");
        check(FallbeatNative.analyzeFile(root + "/no-such-song.mp3") == null, "a missing song analysed");

        FallbeatNative.stop();
        System.out.println("PlayThroughLibrary: passed");
    }
}
