package org.fallbeat.host;

import java.text.Collator;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * The device's songs as the game's host methods give them: resetMusicData, beginMusicScan,
 * isMusicScanning, getMusicScanCount, getMusicName, getMusicURL, getMusicArtist, getMusicLength
 * and sortTitles. The songs come from a {@link Source} (MediaStore on Android, a folder on the
 * desktop); a scan begun with beginMusicScan runs on a thread of its own while the game shows
 * its progress, and its result waits for resetMusicData. Titles sort by the device locale's
 * collation (java.text.Collator). Thread-safe: the game thread calls it, a scan thread fills it.
 */
public final class SongList {
    /** One song: what the list shows and where the game finds it. */
    public static final class Song {
        public final String title;
        public final String artist; // "" when unknown
        public final String path;
        public final int seconds; // 0 when unknown

        public Song(String title, String artist, String path, int seconds) {
            this.title = title == null ? "" : title;
            this.artist = artist == null ? "" : artist;
            this.path = path;
            this.seconds = Math.max(0, seconds);
        }
    }

    /** Where the songs are found. */
    public interface Source {
        /**
         * Every song, in the order to show them before sorting. `examined` counts the files (or
         * media rows) looked at so far; a scan should give up early when `stop` turns true.
         */
        List<Song> scan(AtomicInteger examined, AtomicBoolean stop);
    }

    private final Source source;
    private final Collator collator;
    private List<Song> songs = Collections.emptyList();
    private final AtomicInteger examined = new AtomicInteger();
    private final AtomicBoolean stop = new AtomicBoolean();
    private Thread scanThread;
    private List<Song> scanned; // a finished scan's result, until resetMusicData takes it

    /** @param locale whose collation orders the titles (the device's: Locale.getDefault()) */
    public SongList(Source source, Locale locale) {
        this.source = source;
        this.collator = Collator.getInstance(locale);
        this.collator.setStrength(Collator.SECONDARY);
    }

    /** Rebuilds the list: takes a begun scan's result (waiting for it), else scans now. */
    public void resetMusicData() {
        Thread running;
        synchronized (this) {
            running = scanThread;
        }
        if (running != null) {
            joinQuietly(running);
        }
        List<Song> found;
        synchronized (this) {
            scanThread = null;
            found = scanned;
            scanned = null;
        }
        if (found == null) {
            examined.set(0);
            found = safeScan();
        }
        synchronized (this) {
            songs = Collections.unmodifiableList(new ArrayList<>(found));
        }
    }

    /** Starts a scan on its own thread and returns; nothing while one runs. */
    public synchronized void beginMusicScan() {
        if (scanThread != null && scanThread.isAlive()) {
            return;
        }
        scanned = null;
        examined.set(0);
        stop.set(false);
        scanThread =
                new Thread(
                        () -> {
                            List<Song> found = safeScan();
                            synchronized (SongList.this) {
                                if (!stop.get()) {
                                    scanned = found;
                                }
                            }
                        },
                        "fallbeat music scan");
        scanThread.setDaemon(true);
        scanThread.start();
    }

    public synchronized boolean isMusicScanning() {
        return scanThread != null && scanThread.isAlive();
    }

    public int getMusicScanCount() {
        return examined.get();
    }

    /** Ends a scan under way (the app is closing) without keeping its result. */
    public void cancelScan() {
        Thread running;
        synchronized (this) {
            stop.set(true);
            running = scanThread;
            scanThread = null;
        }
        if (running != null) {
            joinQuietly(running);
        }
    }

    public synchronized String[] getMusicName() {
        String[] out = new String[songs.size()];
        for (int i = 0; i < out.length; ++i) {
            out[i] = songs.get(i).title;
        }
        return out;
    }

    public synchronized String[] getMusicURL() {
        String[] out = new String[songs.size()];
        for (int i = 0; i < out.length; ++i) {
            out[i] = songs.get(i).path;
        }
        return out;
    }

    public synchronized String[] getMusicArtist() {
        String[] out = new String[songs.size()];
        for (int i = 0; i < out.length; ++i) {
            out[i] = songs.get(i).artist;
        }
        return out;
    }

    public synchronized int[] getMusicLength() {
        int[] out = new int[songs.size()];
        for (int i = 0; i < out.length; ++i) {
            out[i] = songs.get(i).seconds;
        }
        return out;
    }

    /** The indices of `titles` in the collation's order (equal titles keep their order). */
    public int[] sortTitles(String[] titles) {
        if (titles == null) {
            return new int[0];
        }
        Integer[] order = new Integer[titles.length];
        for (int i = 0; i < order.length; ++i) {
            order[i] = i;
        }
        synchronized (collator) {
            Arrays.sort(
                    order,
                    (a, b) -> collator.compare(nonNull(titles[a]), nonNull(titles[b])));
        }
        int[] out = new int[order.length];
        for (int i = 0; i < out.length; ++i) {
            out[i] = order[i];
        }
        return out;
    }

    private static String nonNull(String s) {
        return s == null ? "" : s;
    }

    // A source that fails gives no songs rather than taking the game down.
    private List<Song> safeScan() {
        try {
            List<Song> found = source.scan(examined, stop);
            return found == null ? Collections.emptyList() : found;
        } catch (RuntimeException e) {
            System.err.println("fallbeat: the music scan failed: " + e);
            return Collections.emptyList();
        }
    }

    private static void joinQuietly(Thread thread) {
        boolean interrupted = false;
        while (thread.isAlive()) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }
}
