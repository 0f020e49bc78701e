package org.fallbeat.host;

import java.io.File;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Deque;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Songs from a folder and its sub-folders: every file the library decodes (MP3, Ogg Vorbis,
 * FLAC, WAV), titled by its file name, with the lengths a caller may know ({@link Lengths}).
 * The desktop's stand-in for MediaStore, and a host's choice for a folder of its own.
 */
public final class FolderSongs implements SongList.Source {
    /** Seconds of a song file, 0 when unknown (a host with a tag reader gives them). */
    public interface Lengths {
        int secondsOf(File file);
    }

    private static final String[] EXTENSIONS = {".mp3", ".ogg", ".flac", ".wav"};
    private final File root;
    private final Lengths lengths;

    public FolderSongs(File root, Lengths lengths) {
        this.root = root;
        this.lengths = lengths == null ? f -> 0 : lengths;
    }

    static boolean isSong(String name) {
        String lower = name.toLowerCase(Locale.ROOT);
        for (String ext : EXTENSIONS) {
            if (lower.endsWith(ext)) {
                return true;
            }
        }
        return false;
    }

    @Override
    public List<SongList.Song> scan(AtomicInteger examined, AtomicBoolean stop) {
        List<SongList.Song> songs = new ArrayList<>();
        Deque<File> folders = new ArrayDeque<>();
        folders.add(root);
        while (!folders.isEmpty() && !stop.get()) {
            File[] files = folders.removeFirst().listFiles();
            if (files == null) {
                continue;
            }
            Arrays.sort(files);
            for (File f : files) {
                if (f.isDirectory()) {
                    folders.add(f);
                } else if (f.isFile() && isSong(f.getName())) {
                    examined.incrementAndGet();
                    String name = f.getName();
                    songs.add(
                            new SongList.Song(
                                    name.substring(0, name.lastIndexOf('.')),
                                    "",
                                    f.getAbsolutePath(),
                                    lengths.secondsOf(f)));
                }
            }
        }
        return songs;
    }
}
