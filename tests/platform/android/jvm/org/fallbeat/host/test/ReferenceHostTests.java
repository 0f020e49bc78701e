package org.fallbeat.host.test;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import org.fallbeat.host.AssetCopyPlan;
import org.fallbeat.host.AudioPump;
import org.fallbeat.host.FolderSongs;
import org.fallbeat.host.SongAnalysis;
import org.fallbeat.host.SongList;

/**
 * The reference host's plain-Java parts on the desktop JVM, without the library: the package
 * copy, the song list and its scan, the analysis glue and the audio pump. Arguments: PACKAGE_ROOT
 * DATA_DIR (a scratch folder). Exits non-zero on the first failed check.
 */
public final class ReferenceHostTests {
    private ReferenceHostTests() {}

    static void check(boolean condition, String what) {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    static void write(File f, String text) throws IOException {
        f.getParentFile().mkdirs();
        Files.write(f.toPath(), text.getBytes(StandardCharsets.UTF_8));
    }

    static String read(File f) throws IOException {
        return new String(Files.readAllBytes(f.toPath()), StandardCharsets.UTF_8);
    }

    static List<String> paths(List<AssetCopyPlan.Entry> entries) {
        List<String> out = new ArrayList<>();
        for (AssetCopyPlan.Entry e : entries) {
            out.add(e.path);
        }
        return out;
    }

    /** A first copy, an update that changes, adds and removes files, repairs and refusals. */
    static void packageCopy(File scratch) throws IOException {
        File apk = new File(scratch, "apk");
        File disk = new File(scratch, "package");
        write(new File(apk, "res/a.png"), "first a");
        write(new File(apk, "res/sub/b.plist"), "b");
        AssetCopyPlan.Assets assets = path -> new FileInputStream(new File(apk, path));

        List<AssetCopyPlan.Entry> v1 = AssetCopyPlan.scan(apk, "res");
        check(paths(v1).equals(List.of("res/a.png", "res/sub/b.plist")), "scan " + paths(v1));
        check(AssetCopyPlan.parse(AssetCopyPlan.format(v1)).size() == 2, "the manifest reads back");
        AssetCopyPlan first = AssetCopyPlan.plan(v1, AssetCopyPlan.installed(disk), disk);
        check(first.copies().size() == 2 && first.deletions().isEmpty(), "a first copy copies all");
        first.apply(assets, disk);
        check(read(new File(disk, "res/a.png")).equals("first a"), "a.png copied");
        check(AssetCopyPlan.plan(v1, AssetCopyPlan.installed(disk), disk).isEmpty(),
                "nothing to do once copied");

        // An update: a.png changes, c.json is new, b.plist is gone.
        write(new File(apk, "res/a.png"), "second a, longer");
        write(new File(apk, "res/c.json"), "{}");
        new File(apk, "res/sub/b.plist").delete();
        List<AssetCopyPlan.Entry> v2 = AssetCopyPlan.scan(apk, "res");
        AssetCopyPlan update = AssetCopyPlan.plan(v2, AssetCopyPlan.installed(disk), disk);
        check(paths(update.copies()).equals(List.of("res/a.png", "res/c.json")),
                "the update copies " + paths(update.copies()));
        check(update.deletions().equals(List.of("res/sub/b.plist")), "and deletes the old file");
        update.apply(assets, disk);
        check(!new File(disk, "res/sub/b.plist").exists(), "b.plist deleted");
        check(read(new File(disk, "res/a.png")).equals("second a, longer"), "a.png updated");

        // A file damaged on disk (another size) is copied again; one the app lost, too.
        write(new File(disk, "res/a.png"), "x");
        new File(disk, "res/c.json").delete();
        check(paths(AssetCopyPlan.plan(v2, AssetCopyPlan.installed(disk), disk).copies())
                        .equals(List.of("res/a.png", "res/c.json")),
                "a damaged and a lost file are copied again");

        // A packaged file that is not what the manifest says is refused and leaves the old one.
        List<AssetCopyPlan.Entry> lying =
                List.of(new AssetCopyPlan.Entry("res/a.png", 4, v2.get(0).sha256));
        AssetCopyPlan.Assets wrong = path -> new ByteArrayInputStream(new byte[] {1, 2, 3, 4});
        boolean refused = false;
        try {
            AssetCopyPlan.plan(lying, AssetCopyPlan.installed(disk), disk).apply(wrong, disk);
        } catch (IOException e) {
            refused = true;
        }
        check(refused, "a packaged file unlike its manifest line was accepted");
        check(read(new File(disk, "res/a.png")).equals("x"), "the refused copy replaced a file");
        check(!new File(disk, "res/a.png.part").exists(), "the refused copy left its temporary");

        // Paths that could leave the folder, and malformed lines, fail the whole manifest.
        String hash = v2.get(0).sha256;
        for (String line :
                new String[] {
                    hash + " 1 ../outside", hash + " 1 /etc/passwd", hash + " 1 res//a",
                    hash + " 1 res/./a", hash + " 1 res\\a", hash + " 1 package.manifest",
                    hash + " x res/a", "abc 1 res/a", hash + " 1"
                }) {
            boolean failed = false;
            try {
                AssetCopyPlan.parse(line + "\n");
            } catch (IOException e) {
                failed = true;
            }
            check(failed, "the manifest line \"" + line + "\" was accepted");
        }
        // A damaged manifest of the last copy counts as none: everything is copied again.
        write(new File(disk, AssetCopyPlan.MANIFEST), "not a manifest");
        check(AssetCopyPlan.installed(disk).isEmpty(), "a damaged manifest was read");
    }

    /** Songs from a folder, a scan on its own thread, the collation's order. */
    static void songList(File scratch) throws Exception {
        File music = new File(scratch, "music");
        write(new File(music, "b.ogg"), "");
        write(new File(music, "a.MP3"), "");
        write(new File(music, "notes.txt"), "");
        write(new File(music, "sub/c.wav"), "");
        SongList list =
                new SongList(new FolderSongs(music, f -> f.getName().length()), Locale.ROOT);
        check(list.getMusicName().length == 0, "songs before the first reset");
        list.resetMusicData();
        check(Arrays.equals(list.getMusicName(), new String[] {"a", "b", "c"}),
                "titles " + Arrays.toString(list.getMusicName()));
        check(list.getMusicURL()[2].endsWith("sub" + File.separator + "c.wav"), "paths");
        check(Arrays.equals(list.getMusicLength(), new int[] {5, 5, 5}), "lengths");
        check(Arrays.equals(list.getMusicArtist(), new String[] {"", "", ""}), "artists");
        check(list.getMusicScanCount() == 3, "count " + list.getMusicScanCount());

        // A scan begun in the background: the list changes only at the next reset.
        CountDownLatch release = new CountDownLatch(1);
        SongList.Source slow =
                (examined, stop) -> {
                    examined.incrementAndGet();
                    try {
                        release.await(10, TimeUnit.SECONDS);
                    } catch (InterruptedException e) {
                        Thread.currentThread().interrupt();
                    }
                    return List.of(new SongList.Song("Later", "Someone", "/later.mp3", 61));
                };
        SongList background = new SongList(slow, Locale.ROOT);
        background.beginMusicScan();
        check(background.isMusicScanning(), "the scan does not run in the background");
        background.beginMusicScan(); // changes nothing while one runs
        long waited = System.nanoTime();
        while (background.getMusicScanCount() == 0 && System.nanoTime() - waited < 5e9) {
            Thread.onSpinWait();
        }
        check(background.getMusicScanCount() == 1, "the scan's count");
        check(background.getMusicName().length == 0, "the list changed before the reset");
        release.countDown();
        background.resetMusicData(); // waits for the scan and takes its result
        check(!background.isMusicScanning(), "still scanning after the reset");
        check(Arrays.equals(background.getMusicName(), new String[] {"Later"}), "the scan's songs");
        check(background.getMusicArtist()[0].equals("Someone"), "the scan's artist");

        // A source that fails gives no songs.
        SongList broken =
                new SongList(
                        (examined, stop) -> {
                            throw new IllegalStateException("no storage permission");
                        },
                        Locale.ROOT);
        broken.resetMusicData();
        check(broken.getMusicName().length == 0, "a failed scan gave songs");

        // The collation: accents among their letters, case second; equal titles keep their order.
        int[] order = list.sortTitles(new String[] {"beta", "Éclair", "alpha", "eclair", null});
        check(Arrays.equals(order, new int[] {4, 2, 0, 3, 1}),
                "collation order " + Arrays.toString(order));
        check(list.sortTitles(null).length == 0, "null titles");
    }

    /** Results kept per song and level, the host's decoder for what the library cannot read. */
    static void analysis(File scratch) throws IOException {
        File song = new File(scratch, "song.mp3");
        write(song, "audio");
        File aac = new File(scratch, "song.m4a");
        write(aac, "aac");
        List<String> asked = new ArrayList<>();
        SongAnalysis.Analyzer fake =
                new SongAnalysis.Analyzer() {
                    @Override
                    public int[][] analyzeFile(String path, int level) {
                        asked.add("file " + new File(path).getName() + " " + level);
                        return path.endsWith(".mp3")
                                ? new int[][] {{0, 713, 0, 51, 0}, {2, 4, 6, 8, 10}}
                                : null;
                    }

                    @Override
                    public int[][] analyzePcm(float[] s, int channels, int rate, int level) {
                        asked.add("pcm " + s.length + " " + channels + " " + rate + " " + level);
                        return new int[][] {{9, 0, 4}, {52, 60, 157}};
                    }
                };
        SongAnalysis.Decoder decoder =
                path -> path.endsWith(".m4a") ? new SongAnalysis.Pcm(new float[8], 2, 44100) : null;
        SongAnalysis analysis = new SongAnalysis(fake, decoder, 2);
        analysis.processMusicFile(song.getPath());
        analysis.processMusicFile(song.getPath()); // the kept result, made whole again
        check(analysis.getPixNumFrames() == 5
                        && Arrays.equals(analysis.getPixHeight(), new int[] {0, 713, 0, 51, 0})
                        && Arrays.equals(
                                analysis.getPixHeightMillTimes(), new int[] {2, 4, 6, 8, 10}),
                "the frames of the song");
        analysis.setAnalysisLevel(2);
        analysis.processMusicFile(song.getPath());
        analysis.processMusicFile(aac.getPath());
        analysis.setAnalysisLevel(2);
        analysis.processMusicFile(aac.getPath()); // kept, with times that do not rise evenly
        check(Arrays.equals(analysis.getPixHeight(), new int[] {9, 0, 4})
                        && Arrays.equals(analysis.getPixHeightMillTimes(), new int[] {52, 60, 157}),
                "the decoded song's frames");
        analysis.setAnalysisLevel(7); // reads as normal: the kept result
        analysis.processMusicFile(song.getPath());
        check(asked.equals(
                        List.of("file song.mp3 1", "file song.mp3 2", "file song.m4a 2",
                                "pcm 8 2 44100 2", "file song.mp3 1")),
                "analyses " + asked);
        check(analysis.analysesRun() == 4, "runs " + analysis.analysesRun());

        // Without a decoder a song the library cannot read has no frames, and is not kept.
        SongAnalysis plain = new SongAnalysis(fake, null, 2);
        plain.processMusicFile(aac.getPath());
        plain.processMusicFile(aac.getPath());
        check(plain.getPixNumFrames() == 0 && plain.getPixHeight().length == 0,
                "frames of nothing");
        check(plain.analysesRun() == 2, "a failed analysis was kept");
        plain.processMusicFile(null);
        check(plain.getPixNumFrames() == 0, "frames of no path");
    }

    /** A track on a virtual clock: every write plays 1 ms later, timestamps after the start. */
    static final class FakeTrack implements AudioPump.Output {
        final List<long[]> pulls = Collections.synchronizedList(new ArrayList<>());
        final AtomicInteger writes = new AtomicInteger();
        final AtomicBoolean released = new AtomicBoolean();
        volatile long written = 0;

        @Override
        public int sampleRate() {
            return 48000;
        }

        @Override
        public int framesPerWrite() {
            return 240;
        }

        @Override
        public void play() {}

        @Override
        public void write(float[] samples, int frames) {
            check(samples.length >= frames * 2, "a write beyond its buffer");
            written += frames;
            writes.incrementAndGet();
            Thread.onSpinWait();
        }

        @Override
        public boolean timestamp(long[] frameAndNanos) {
            if (written < 480) {
                return false;
            }
            frameAndNanos[0] = written - 480;
            frameAndNanos[1] = 1000 + written;
            return true;
        }

        @Override
        public void release() {
            released.set(true);
        }
    }

    /** The pump counts the frames from the library's first real pull, as the library does. */
    static void audioPump() throws InterruptedException {
        FakeTrack track = new FakeTrack();
        AtomicInteger silentPulls = new AtomicInteger(2); // the library not started for two
        List<long[]> seen = track.pulls;
        AudioPump pump =
                new AudioPump(
                        track,
                        (buffer, frames, frame, nanos) -> {
                            seen.add(new long[] {frame, nanos});
                            Arrays.fill(buffer, 0, frames * 2, 0.5f);
                            return silentPulls.getAndDecrement() > 0 ? 0 : frames;
                        });
        pump.start();
        long waited = System.nanoTime();
        while (track.writes.get() < 10 && System.nanoTime() - waited < 10e9) {
            Thread.sleep(1);
        }
        pump.stop();
        check(track.released.get(), "the track was not released");
        check(track.writes.get() >= 10, "the pump wrote " + track.writes.get() + " times");
        check(pump.framesWritten() == track.written, "frames written");
        check(seen.get(0)[0] == -1 && seen.get(2)[0] == -1, "a timestamp before the track had one");
        // Writes 2 and 3 have timestamps of track frames 0 and 240, written before the library
        // played (480 of them): not yet frames of its own.
        check(seen.get(3)[0] == -1, "a timestamp of a frame before the library's first");
        // Write 4: track frame 480, the library's frame 0 presented at 1000 + 960 ns.
        check(seen.get(4)[0] == 0 && seen.get(4)[1] == 1960,
                "the first timestamp " + seen.get(4)[0] + " at " + seen.get(4)[1]);
        check(seen.get(5)[0] == 240, "the second timestamp " + seen.get(5)[0]);
        int writesBefore = track.writes.get();
        pump.stop();
        pump.start(); // a stopped pump stays done
        Thread.sleep(20);
        check(track.writes.get() == writesBefore, "a stopped pump wrote again");
    }

    public static void main(String[] args) throws Exception {
        check(args.length == 2, "usage: ReferenceHostTests PACKAGE_ROOT DATA_DIR");
        File scratch = new File(args[1], "reference-host");
        packageCopy(new File(scratch, "copy"));
        songList(new File(scratch, "songs"));
        analysis(new File(scratch, "analysis"));
        audioPump();
        System.out.println("ReferenceHostTests: passed");
    }
}
