package org.fallbeat.host;

/**
 * The host's audio thread: pulls the library's sound and writes it to the device's track, handing
 * the library the track's latest timestamp with every pull so that the song clock is what the
 * listener hears. On Android the output is an AudioTrack in float PCM (ENCODING_PCM_FLOAT,
 * stereo, write(..., WRITE_BLOCKING), getTimestamp); the source is FallbeatNative.audioPull.
 *
 * <p>Start it after FallbeatNative.audioStart(output.sampleRate()) has been queued on the game
 * thread (a pull before it gives silence). Stop it before the track is released. Not reusable:
 * a stopped pump is done; make a new one (and call audioStart again) for a new track.
 */
public final class AudioPump {
    /** Where the sound goes: the device's track. */
    public interface Output {
        int sampleRate();

        /** Frames per write: the track's burst (AudioTrack: a few ms, e.g. 240 at 48 kHz). */
        int framesPerWrite();

        /** Starts playing what is written. */
        void play();

        /** Writes 2 x frames interleaved stereo floats, blocking until the track took them all. */
        void write(float[] samples, int frames);

        /**
         * The track's latest timestamp: frameAndNanos[0] the index of the frame presented, among
         * the frames written since play(), at System.nanoTime() frameAndNanos[1]. False when the
         * track has none yet.
         */
        boolean timestamp(long[] frameAndNanos);

        /** Stops and lets the track go. */
        void release();
    }

    /** Where the sound comes from: FallbeatNative.audioPull. */
    public interface Source {
        int pull(float[] buffer, int frames, long presentedFrame, long presentedNanos);
    }

    private final Output output;
    private final Source source;
    private final Thread thread;
    private volatile boolean running = false;
    private volatile long written = 0;
    // Frames written before the library played (its pulls gave silence, 0): the library counts
    // its frames from its first real pull, the track from its first write.
    private long beforeLibrary = 0;

    public AudioPump(Output output, Source source) {
        this.output = output;
        this.source = source;
        this.thread = new Thread(this::run, "fallbeat audio");
        this.thread.setDaemon(true);
    }

    /** Starts the thread: the track plays from the first write. */
    public synchronized void start() {
        if (running || thread.getState() != Thread.State.NEW) {
            return;
        }
        running = true;
        output.play();
        thread.start();
    }

    /** Ends the thread (after the write under way) and releases the track. */
    public void stop() {
        synchronized (this) {
            if (!running) {
                return;
            }
            running = false;
        }
        boolean interrupted = false;
        while (thread.isAlive()) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        output.release();
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }

    /** Frames written to the track so far. */
    public long framesWritten() {
        return written;
    }

    private void run() {
        final int frames = Math.max(1, output.framesPerWrite());
        final float[] buffer = new float[frames * 2];
        final long[] stamp = new long[2];
        while (running) {
            long frame = -1;
            long nanos = -1;
            if (output.timestamp(stamp)
                    && stamp[0] >= beforeLibrary
                    && stamp[0] <= written) {
                frame = stamp[0] - beforeLibrary;
                nanos = stamp[1];
            }
            if (source.pull(buffer, frames, frame, nanos) == 0) {
                beforeLibrary = written + frames;
            }
            output.write(buffer, frames);
            written += frames;
        }
    }
}
