package org.fallbeat.host;

import java.io.File;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Map;
import org.fallbeat.app.FallbeatNative;

/**
 * The analysis of device songs as the game's host methods ask for it: setAnalysisLevel,
 * processMusicFile, getPixHeight, getPixHeightMillTimes and getPixNumFrames, on the library's
 * own analysis. A file the library decodes is analysed from its path; any other (AAC, a
 * content:// URI) is decoded by the host's {@link Decoder} (MediaExtractor and MediaCodec on
 * Android) and its samples analysed. The game asks twice for a song it starts (the song list
 * checks it gives keys), so the last few results are kept, keyed by level, path, size and
 * modification time, compactly (a song's frames are mostly zero heights at evenly rising times:
 * 8 bytes a frame in the two arrays, 7.2 MB for 30 minutes of 2 ms frames); the two arrays are
 * made again for the song asked for. Game thread (the analysis itself may run on any thread).
 */
public final class SongAnalysis {
    /** The library's analysis: FallbeatNative.analyzeFileAtLevel and analyzePcmAtLevel. */
    public interface Analyzer {
        int[][] analyzeFile(String path, int level);

        int[][] analyzePcm(float[] samples, int channels, int sampleRate, int level);
    }

    /** The library's own analysis (loads the library). */
    public static Analyzer library() {
        return new Analyzer() {
            @Override
            public int[][] analyzeFile(String path, int level) {
                return FallbeatNative.analyzeFileAtLevel(path, level);
            }

            @Override
            public int[][] analyzePcm(float[] samples, int channels, int sampleRate, int level) {
                return FallbeatNative.analyzePcmAtLevel(samples, channels, sampleRate, level);
            }
        };
    }

    /** Decoded audio: interleaved samples in -1..1. */
    public static final class Pcm {
        public final float[] samples;
        public final int channels;
        public final int sampleRate;

        public Pcm(float[] samples, int channels, int sampleRate) {
            this.samples = samples;
            this.channels = channels;
            this.sampleRate = sampleRate;
        }
    }

    /** The host's own decoder for what the library cannot read; null when it cannot either. */
    public interface Decoder {
        Pcm decode(String path);
    }

    private static final int[] NONE = new int[0];
    private final Analyzer analyzer;
    private final Decoder decoder;
    private final Map<String, Kept> kept;
    private int level = 1;
    private int[][] frames;
    private int analysesRun = 0;

    /**
     * @param decoder null for a host that decodes nothing itself
     * @param keep how many songs' results to keep (at least 1)
     */
    public SongAnalysis(Analyzer analyzer, Decoder decoder, int keep) {
        this.analyzer = analyzer;
        this.decoder = decoder;
        final int size = Math.max(1, keep);
        this.kept =
                new LinkedHashMap<String, Kept>(16, 0.75f, true) {
                    private static final long serialVersionUID = 1L;

                    @Override
                    protected boolean removeEldestEntry(Map.Entry<String, Kept> eldest) {
                        return size() > size;
                    }
                };
    }

    /** 0 easy, 1 normal, 2 hard; anything else reads as normal. */
    public void setAnalysisLevel(int value) {
        level = value >= 0 && value <= 2 ? value : 1;
    }

    /** Analyses the song (or takes the kept result); the getters then describe it. */
    public void processMusicFile(String path) {
        frames = null;
        if (path == null || path.isEmpty()) {
            return;
        }
        File file = new File(path);
        String key = level + "\n" + path + "\n" + file.length() + "\n" + file.lastModified();
        Kept found = kept.get(key);
        if (found != null) {
            frames = found.expand();
            return;
        }
        ++analysesRun;
        int[][] made = analyzer.analyzeFile(path, level);
        if (!usable(made) && decoder != null) {
            Pcm pcm = decoder.decode(path);
            if (pcm != null && pcm.samples != null) {
                made = analyzer.analyzePcm(pcm.samples, pcm.channels, pcm.sampleRate, level);
            }
        }
        if (!usable(made)) {
            return; // not kept: the song may be readable next time (a card mounted)
        }
        kept.put(key, Kept.of(made));
        frames = made;
    }

    /** One song's frames as kept: the non-zero heights, and the times as a start and a step. */
    static final class Kept {
        final int count;
        final int[] at; // frames whose height is not 0
        final int[] height; // their heights
        final int firstTime;
        final int step;
        final int[] times; // null when they rise evenly from firstTime by step

        private Kept(int count, int[] at, int[] height, int firstTime, int step, int[] times) {
            this.count = count;
            this.at = at;
            this.height = height;
            this.firstTime = firstTime;
            this.step = step;
            this.times = times;
        }

        static Kept of(int[][] f) {
            final int n = Math.min(f[0].length, f[1].length);
            int nonZero = 0;
            for (int i = 0; i < n; ++i) {
                nonZero += f[0][i] != 0 ? 1 : 0;
            }
            int[] at = new int[nonZero];
            int[] height = new int[nonZero];
            for (int i = 0, k = 0; i < n; ++i) {
                if (f[0][i] != 0) {
                    at[k] = i;
                    height[k++] = f[0][i];
                }
            }
            final int first = f[1][0];
            final int step = n > 1 ? f[1][1] - f[1][0] : 0;
            boolean even = true;
            for (int i = 0; i < n && even; ++i) {
                even = (long) first + (long) i * step == f[1][i];
            }
            return new Kept(n, at, height, first, step, even ? null : Arrays.copyOf(f[1], n));
        }

        int[][] expand() {
            int[] heights = new int[count];
            for (int k = 0; k < at.length; ++k) {
                heights[at[k]] = height[k];
            }
            int[] t = times;
            if (t == null) {
                t = new int[count];
                for (int i = 0; i < count; ++i) {
                    t[i] = firstTime + i * step;
                }
            }
            return new int[][] {heights, t};
        }
    }

    private static boolean usable(int[][] f) {
        return f != null && f.length == 2 && f[0] != null && f[1] != null && f[0].length > 0;
    }

    public int[] getPixHeight() {
        return frames == null ? NONE : frames[0];
    }

    public int[] getPixHeightMillTimes() {
        return frames == null ? NONE : frames[1];
    }

    public int getPixNumFrames() {
        return frames == null ? 0 : Math.min(frames[0].length, frames[1].length);
    }

    /** Analyses actually run (kept results not counted). */
    public int analysesRun() {
        return analysesRun;
    }
}
