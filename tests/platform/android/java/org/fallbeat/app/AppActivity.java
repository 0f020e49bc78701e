package org.fallbeat.app;

import java.io.File;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import org.fallbeat.host.FolderSongs;
import org.fallbeat.host.SongAnalysis;
import org.fallbeat.host.SongList;

/**
 * A desktop host activity for the library, built as a device's is on the reference host: the
 * device songs are the audio files of the folder in the system property "fallbeat.music"
 * (SongList over FolderSongs, lengths read from WAV headers; no "sortTitles", so the library
 * keeps its own order), analysed by the library's own analysis (SongAnalysis). A scripted song
 * player serves a host that plays the songs itself: it plays for "fallbeat.songSeconds" seconds
 * (default 60) of the clock the driver advances with each frame; a host that pulls the
 * library's sound never has it called. Leaderboard totals are appended to "leaderboard.txt" in
 * "fallbeat.data".
 */
public final class AppActivity {
    private AppActivity() {}

    /** Every host call but the per-frame ones, in order, as NAME or NAME(ARGUMENT). */
    public static final List<String> calls = Collections.synchronizedList(new ArrayList<>());

    static final SongList songs =
            new SongList(
                    new FolderSongs(
                            new File(System.getProperty("fallbeat.music", ".")),
                            AppActivity::wavSeconds),
                    Locale.ROOT);
    static final SongAnalysis analysis = new SongAnalysis(SongAnalysis.library(), null, 4);

    public static String url = "";
    public static double length = 0.0;
    public static double position = 0.0;
    public static boolean playing = false;
    public static boolean stopped = false;

    /** How many songs the library has analysed for this host. */
    public static int analyses() {
        return analysis.analysesRun();
    }

    /** Whole seconds of a PCM WAV file from its header (0 for anything else). */
    static int wavSeconds(File file) {
        try (RandomAccessFile f = new RandomAccessFile(file, "r")) {
            byte[] h = new byte[44];
            f.readFully(h);
            if (!new String(h, 0, 4, StandardCharsets.US_ASCII).equals("RIFF")) {
                return 0;
            }
            long byteRate = (h[28] & 255) | (h[29] & 255) << 8 | (h[30] & 255) << 16
                    | (long) (h[31] & 255) << 24;
            long data = (h[40] & 255) | (h[41] & 255) << 8 | (h[42] & 255) << 16
                    | (long) (h[43] & 255) << 24;
            return byteRate > 0 ? (int) (data / byteRate) : 0;
        } catch (IOException e) {
            return 0;
        }
    }

    /** Moves the scripted song clock on by one frame while the song plays. */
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
        analysis.setAnalysisLevel(value);
    }

    public static void processMusicFile(String path) {
        calls.add("processMusicFile(" + path + ")");
        analysis.processMusicFile(path);
    }

    public static int[] getPixHeight() {
        return analysis.getPixHeight();
    }

    public static int[] getPixHeightMillTimes() {
        return analysis.getPixHeightMillTimes();
    }

    public static int getPixNumFrames() {
        return analysis.getPixNumFrames();
    }

    public static void resetMusicData() {
        calls.add("resetMusicData");
        songs.resetMusicData();
    }

    // As a scripted desktop run does, the scan has ended when this returns (it still runs on the
    // list's own thread), so that the list fills on the same frame in every run.
    public static void beginMusicScan() {
        calls.add("beginMusicScan");
        songs.beginMusicScan();
        while (songs.isMusicScanning()) {
            Thread.onSpinWait();
        }
    }

    public static boolean isMusicScanning() {
        return songs.isMusicScanning();
    }

    public static int getMusicScanCount() {
        return songs.getMusicScanCount();
    }

    public static String[] getMusicName() {
        return songs.getMusicName();
    }

    public static String[] getMusicURL() {
        return songs.getMusicURL();
    }

    public static String[] getMusicArtist() {
        return songs.getMusicArtist();
    }

    public static int[] getMusicLength() {
        return songs.getMusicLength();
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
