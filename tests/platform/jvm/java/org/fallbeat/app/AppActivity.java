// A stand-in for the host activity: its twenty-four static methods over scripted state, each
// call recorded, plus controls for the tests (results to return, a method that throws, probes of what
// arrived and of which objects native code still holds).
package org.fallbeat.app;

import java.lang.ref.WeakReference;
import java.text.Collator;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

public final class AppActivity {
    private static final List<String> calls = new ArrayList<>();
    private static final List<WeakReference<Object>> tracked = new ArrayList<>();
    private static String failing = "";
    private static String[] titles = {};
    private static String[] urls = {};
    private static int[] heights = {};
    private static int[] times = {};
    private static int numFrames;
    private static boolean ended;
    private static double duration;
    private static double position;
    private static String lastText;
    private static boolean scanning;
    private static int scanCount;

    private AppActivity() {}

    private static void enter(String call) {
        calls.add(call);
        String name = call.indexOf('(') < 0 ? call : call.substring(0, call.indexOf('('));
        if (name.equals(failing)) {
            throw new IllegalStateException("host failure in " + name);
        }
    }

    // Remembers a value handed across weakly, so liveTracked() can tell whether native code
    // still holds a reference to it.
    private static <T> T track(T value) {
        if (value != null) {
            tracked.add(new WeakReference<>(value));
        }
        return value;
    }

    private static String[] trackAll(String[] texts) {
        if (texts == null) {
            return null;
        }
        String[] copy = new String[texts.length];
        for (int i = 0; i < texts.length; i++) {
            copy[i] = texts[i] == null ? null : track(new String(texts[i]));
        }
        return track(copy);
    }

    // Host activity methods.
    public static void setAnalysisLevel(int level) {
        enter("setAnalysisLevel(" + level + ")");
    }
    public static void processMusicFile(String path) {
        track(path);
        lastText = path == null ? null : new String(path);
        enter("processMusicFile(" + path + ")");
    }
    public static int[] getPixHeight() {
        enter("getPixHeight");
        return heights == null ? null : track(heights.clone());
    }
    public static int[] getPixHeightMillTimes() {
        enter("getPixHeightMillTimes");
        return times == null ? null : track(times.clone());
    }
    public static int getPixNumFrames() {
        enter("getPixNumFrames");
        return numFrames;
    }
    public static void resetMusicData() { enter("resetMusicData"); }
    public static void beginMusicScan() { enter("beginMusicScan"); }
    public static boolean isMusicScanning() {
        enter("isMusicScanning");
        return scanning;
    }
    public static int getMusicScanCount() {
        enter("getMusicScanCount");
        return scanCount;
    }
    public static String[] getMusicName() {
        enter("getMusicName");
        return trackAll(titles);
    }
    public static String[] getMusicURL() {
        enter("getMusicURL");
        return trackAll(urls);
    }
    public static String[] getMusicArtist() {
        enter("getMusicArtist");
        return new String[0];
    }
    public static int[] getMusicLength() {
        enter("getMusicLength");
        return new int[0];
    }
    // The order of the titles by the platform's collator, as an Android host would sort them.
    public static int[] sortTitles(String[] given) {
        track(given);
        enter("sortTitles(" + given.length + ")");
        Collator collator = Collator.getInstance(Locale.ROOT);
        Integer[] order = new Integer[given.length];
        for (int i = 0; i < order.length; ++i) {
            order[i] = i;
        }
        Arrays.sort(order, (a, b) -> collator.compare(given[a], given[b]));
        int[] out = new int[order.length];
        for (int i = 0; i < out.length; ++i) {
            out[i] = order[i];
        }
        return out;
    }
    public static void initPlayerWithURL(String url) {
        track(url);
        lastText = url == null ? null : new String(url);
        enter("initPlayerWithURL(" + url + ")");
    }
    public static void playMusic() { enter("playMusic"); }
    public static void pauseMusic() { enter("pauseMusic"); }
    public static void stopMusic() { enter("stopMusic"); }
    public static boolean isMusicPlayEnd() {
        enter("isMusicPlayEnd");
        return ended;
    }
    public static double getMusicTimes() {
        enter("getMusicTimes");
        return duration;
    }
    public static double getMusicCurTimes() {
        enter("getMusicCurTimes");
        return position;
    }
    public static void KeyBackClick() { enter("KeyBackClick"); }
    public static void ShowLeaderboards() { enter("ShowLeaderboards"); }
    public static void UpdateLeaderboards(int total) { enter("UpdateLeaderboards(" + total + ")"); }

    // Test controls.
    public static void reset() {
        calls.clear();
        tracked.clear();
        failing = "";
        titles = new String[] {};
        urls = new String[] {};
        heights = new int[] {};
        times = new int[] {};
        numFrames = 0;
        ended = false;
        duration = 0.0;
        position = 0.0;
        lastText = null;
        scanning = false;
        scanCount = 0;
    }
    public static void setFailing(String methodName) { failing = methodName; }
    public static void setTitles(String[] value) { titles = value; }
    public static void setUrls(String[] value) { urls = value; }
    public static void setHeights(int[] value) { heights = value; }
    public static void setNumFrames(int value) { numFrames = value; }
    public static void setEnded(boolean value) { ended = value; }
    public static void setScan(boolean running, int count) {
        scanning = running;
        scanCount = count;
    }
    public static void setTimes(double durationSeconds, double positionSeconds) {
        duration = durationSeconds;
        position = positionSeconds;
    }
    // Supplementary characters written as UTF-16 escapes, so the source's encoding plays no part:
    // U+1F600 grinning face, U+1D11E musical symbol G clef, U+6B4C (a CJK ideograph).
    public static void useEmojiTitles() {
        titles = new String[] {"\uD83D\uDE00 Smile", "Clef \uD834\uDD1E", "\u6B4C"};
    }
    public static void useTitlesWithNull() { titles = new String[] {"a", null, "b"}; }
    public static void useManyTitles(int count) {
        titles = new String[count];
        for (int i = 0; i < count; i++) {
            titles[i] = "Song " + i;
        }
    }
    public static String[] takeCalls() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }
    public static String lastText() { return lastText; }
    public static String echo(String text) {
        track(text);
        return text == null ? null : new String(text);
    }
    public static int[] codePointsOf(String text) {
        return text == null ? null : text.codePoints().toArray();
    }
    public static int[] echoInts(int[] values) {
        return values == null ? null : values.clone();
    }
    public static String[] echoTexts(String[] texts) {
        return texts == null ? null : texts.clone();
    }
    public static int mix(int a, boolean b, double c, String d) {
        return a + (b ? 1000 : 0) + (int) (c * 10) + (d == null ? -1 : d.length());
    }
    // How many tracked objects survive garbage collection: each one still alive is held by
    // someone, and in these tests only native code could hold it.
    public static int liveTracked() {
        for (int round = 0; round < 5; round++) {
            System.gc();
            int alive = 0;
            for (WeakReference<Object> ref : tracked) {
                if (ref.get() != null) {
                    alive++;
                }
            }
            if (alive == 0) {
                return 0;
            }
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        int alive = 0;
        for (WeakReference<Object> ref : tracked) {
            alive += ref.get() != null ? 1 : 0;
        }
        return alive;
    }
    public static int trackedCount() { return tracked.size(); }
}
