package org.fallbeat.app;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * A desktop host activity for the library: the host methods (all but "sortTitles", so the
 * library keeps its own order of titles) over files and a
 * scripted song clock. Device songs are the audio files of the folder in the system property
 * "fallbeat.music"; each is analysed once by the library's own analysis. Leaderboard totals are
 * appended to "leaderboard.txt" in "fallbeat.data". The song plays for "fallbeat.songSeconds"
 * seconds (default 60) of the clock that the driver advances with each frame.
 */
public final class AppActivity {
    private AppActivity() {}

    /** Every host call in order, as NAME or NAME(ARGUMENT). */
    public static final List<String> calls = Collections.synchronizedList(new ArrayList<>());

    private static final List<String> names = new ArrayList<>();
    private static final List<String> urls = new ArrayList<>();
    // What beginMusicScan found, until resetMusicData takes it; null when nothing waits.
    private static List<String[]> scanned;
    private static int scanCount = 0;
    private static final Map<String, int[][]> analysed = new HashMap<>();
    private static int[][] analysis;
    private static int level = 1;

    /** How many songs the library has analysed for this host. */
    public static int analyses = 0;

    public static String url = "";
    public static double length = 0.0;
    public static double position = 0.0;
    public static boolean playing = false;
    public static boolean stopped = false;

    /** Moves the song clock on by one frame while the song plays. */
    public static void advance(double seconds) {
        if (!playing) {
            return;
        }
        position = Math.min(position + seconds, length);
        if (position >= length) {
            playing = false;
        }
    }

    public static void setAnalysisLevel(int value) {
        calls.add("setAnalysisLevel(" + value + ")");
        level = value;
    }

    public static void processMusicFile(String path) {
        calls.add("processMusicFile(" + path + ")");
        // Like a device host, each song is analysed once per level and its frames kept.
        final String key = level + ":" + path;
        if (!analysed.containsKey(key)) {
            analysed.put(key, FallbeatNative.analyzeFileAtLevel(path, level));
            ++analyses;
        }
        analysis = analysed.get(key);
    }

    public static int[] getPixHeight() {
        calls.add("getPixHeight");
        return analysis == null ? null : analysis[0];
    }

    public static int[] getPixHeightMillTimes() {
        calls.add("getPixHeightMillTimes");
        return analysis == null ? null : analysis[1];
    }

    public static int getPixNumFrames() {
        calls.add("getPixNumFrames");
        return analysis == null ? 0 : analysis[0].length;
    }

    public static void resetMusicData() {
        calls.add("resetMusicData");
        List<String[]> songs = scanned != null ? scanned : listMusic();
        scanned = null;
        names.clear();
        urls.clear();
        for (String[] song : songs) {
            names.add(song[0]);
            urls.add(song[1]);
        }
    }

    // The folder is small and listed at once: the scan has ended when this returns, and its
    // result waits for resetMusicData.
    public static void beginMusicScan() {
        calls.add("beginMusicScan");
        scanned = listMusic();
    }

    public static boolean isMusicScanning() {
        return false;
    }

    public static int getMusicScanCount() {
        return scanCount;
    }

    // The audio files of the music folder, {title, path} in file name order.
    private static List<String[]> listMusic() {
        List<String[]> songs = new ArrayList<>();
        scanCount = 0;
        File[] files = new File(System.getProperty("fallbeat.music", ".")).listFiles();
        if (files == null) {
            return songs;
        }
        Arrays.sort(files);
        for (File f : files) {
            String name = f.getName();
            String lower = name.toLowerCase(Locale.ROOT);
            if (f.isFile()
                    && (lower.endsWith(".mp3") || lower.endsWith(".ogg") || lower.endsWith(".flac")
                            || lower.endsWith(".wav"))) {
                ++scanCount;
                String title = name.substring(0, name.lastIndexOf('.'));
                songs.add(new String[] {title, f.getAbsolutePath()});
            }
        }
        return songs;
    }

    public static String[] getMusicName() {
        calls.add("getMusicName");
        return names.toArray(new String[0]);
    }

    public static String[] getMusicURL() {
        calls.add("getMusicURL");
        return urls.toArray(new String[0]);
    }

    // No tags are read here: every artist and length is unknown.
    public static String[] getMusicArtist() {
        calls.add("getMusicArtist");
        return new String[0];
    }

    public static int[] getMusicLength() {
        calls.add("getMusicLength");
        return new int[0];
    }

    public static void initPlayerWithURL(String path) {
        calls.add("initPlayerWithURL(" + path + ")");
        url = path;
        length = Double.parseDouble(System.getProperty("fallbeat.songSeconds", "60"));
        position = 0.0;
        playing = false;
        stopped = false;
    }

    public static void playMusic() {
        calls.add("playMusic");
        playing = !stopped && !url.isEmpty() && position < length;
    }

    public static void pauseMusic() {
        calls.add("pauseMusic");
        playing = false;
    }

    public static void stopMusic() {
        calls.add("stopMusic");
        playing = false;
        stopped = true;
    }

    public static boolean isMusicPlayEnd() {
        return length > 0 && position >= length;
    }

    public static double getMusicTimes() {
        return length;
    }

    public static double getMusicCurTimes() {
        return position;
    }

    public static void KeyBackClick() {
        calls.add("KeyBackClick");
    }

    public static void ShowLeaderboards() {
        calls.add("ShowLeaderboards");
    }

    public static void UpdateLeaderboards(int score) {
        calls.add("UpdateLeaderboards(" + score + ")");
        File board = new File(System.getProperty("fallbeat.data", "."), "leaderboard.txt");
        try {
            Files.write(
                    board.toPath(),
                    (score + "\n").getBytes(StandardCharsets.UTF_8),
                    StandardOpenOption.CREATE,
                    StandardOpenOption.APPEND);
        } catch (IOException e) {
            throw new IllegalStateException("cannot write " + board, e);
        }
    }
}
