package org.fallbeat.host;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The game package on disk: the library reads res/ through plain paths, so the app copies its
 * packaged files (APK assets) into a folder of its own on first start and after an update. The
 * build lists the package in a manifest (one "sha256 size path" line per file, made by {@link
 * #main} from the source tree's res/); the app compares it with the manifest of the last copy
 * and copies only what is new or changed, deletes what is gone, and writes the manifest last,
 * so a copy cut short (the app killed) is finished at the next start. Every file is written to
 * a temporary beside it, checked against its hash and renamed into place.
 */
public final class AssetCopyPlan {
    /** The manifest's name, in the assets and in the copied folder. */
    public static final String MANIFEST = "package.manifest";

    /** One file of the package. */
    public static final class Entry {
        public final String path; // relative, "/"-separated, e.g. "res/sounds/buttonEff.mp3"
        public final long size;
        public final String sha256; // lowercase hex

        public Entry(String path, long size, String sha256) {
            this.path = path;
            this.size = size;
            this.sha256 = sha256;
        }
    }

    /** The packaged files: AssetManager.open on Android. */
    public interface Assets {
        InputStream open(String path) throws IOException;
    }

    private final List<Entry> copies;
    private final List<String> deletions;
    private final List<Entry> packaged;

    private AssetCopyPlan(List<Entry> copies, List<String> deletions, List<Entry> packaged) {
        this.copies = Collections.unmodifiableList(copies);
        this.deletions = Collections.unmodifiableList(deletions);
        this.packaged = packaged;
    }

    /** Files to copy, in the manifest's order. */
    public List<Entry> copies() {
        return copies;
    }

    /** Files of the last copy that the package no longer has. */
    public List<String> deletions() {
        return deletions;
    }

    public boolean isEmpty() {
        return copies.isEmpty() && deletions.isEmpty();
    }

    /**
     * Reads a manifest. A path that could leave the folder (absolute, "..", a backslash, empty
     * parts) or a malformed line fails the whole manifest: it comes from outside the code.
     */
    public static List<Entry> parse(String text) throws IOException {
        List<Entry> out = new ArrayList<>();
        int number = 0;
        for (String line : text.split("\n", -1)) {
            ++number;
            if (line.isEmpty()) {
                continue;
            }
            String[] f = line.split(" ", 3);
            if (f.length != 3 || !f[0].matches("[0-9a-f]{64}") || !f[1].matches("[0-9]{1,15}")) {
                throw new IOException("manifest line " + number + " is not \"sha256 size path\"");
            }
            if (!safePath(f[2])) {
                throw new IOException("manifest line " + number + ": unsafe path " + f[2]);
            }
            out.add(new Entry(f[2], Long.parseLong(f[1]), f[0]));
        }
        return out;
    }

    static boolean safePath(String path) {
        if (path.isEmpty() || path.startsWith("/") || path.contains("\\") || path.contains("\0")) {
            return false;
        }
        for (String part : path.split("/", -1)) {
            if (part.isEmpty() || part.equals(".") || part.equals("..")) {
                return false;
            }
        }
        return !path.equals(MANIFEST) && !path.endsWith(".part");
    }

    public static String format(List<Entry> entries) {
        StringBuilder out = new StringBuilder();
        for (Entry e : entries) {
            out.append(e.sha256).append(' ').append(e.size).append(' ').append(e.path).append('\n');
        }
        return out.toString();
    }

    /**
     * What turns the folder `root` into the package: a file is copied when the last copy's
     * manifest (`installed`, empty for none) lacks it or names another hash, or when the file on
     * disk is missing or of another size; files of the last copy not in the package go.
     */
    public static AssetCopyPlan plan(List<Entry> packaged, List<Entry> installed, File root) {
        Map<String, Entry> before = new HashMap<>();
        for (Entry e : installed) {
            before.put(e.path, e);
        }
        List<Entry> copies = new ArrayList<>();
        Map<String, Boolean> keep = new HashMap<>();
        for (Entry e : packaged) {
            keep.put(e.path, true);
            Entry old = before.get(e.path);
            File onDisk = new File(root, e.path);
            if (old == null
                    || !old.sha256.equals(e.sha256)
                    || !onDisk.isFile()
                    || onDisk.length() != e.size) {
                copies.add(e);
            }
        }
        List<String> deletions = new ArrayList<>();
        for (Entry e : installed) {
            if (!keep.containsKey(e.path)) {
                deletions.add(e.path);
            }
        }
        return new AssetCopyPlan(copies, deletions, packaged);
    }

    /** The manifest of the last copy in `root`; empty when there is none or it is damaged. */
    public static List<Entry> installed(File root) {
        File manifest = new File(root, MANIFEST);
        try {
            return parse(new String(Files.readAllBytes(manifest.toPath()), StandardCharsets.UTF_8));
        } catch (IOException e) {
            return Collections.emptyList();
        }
    }

    /** Copies, deletes and writes the manifest, in that order. */
    public void apply(Assets assets, File root) throws IOException {
        byte[] chunk = new byte[64 * 1024];
        for (Entry e : copies) {
            File target = new File(root, e.path);
            File parent = target.getParentFile();
            if (parent != null && !parent.isDirectory() && !parent.mkdirs()) {
                throw new IOException("cannot make " + parent);
            }
            File part = new File(target.getPath() + ".part");
            MessageDigest digest = sha256();
            long size = 0;
            try (InputStream in = assets.open(e.path);
                    OutputStream out = new FileOutputStream(part)) {
                for (int n; (n = in.read(chunk)) > 0; ) {
                    out.write(chunk, 0, n);
                    digest.update(chunk, 0, n);
                    size += n;
                }
            }
            if (size != e.size || !hex(digest.digest()).equals(e.sha256)) {
                Files.deleteIfExists(part.toPath());
                throw new IOException("the packaged " + e.path + " is not what the manifest says");
            }
            Files.move(
                    part.toPath(),
                    target.toPath(),
                    StandardCopyOption.REPLACE_EXISTING,
                    StandardCopyOption.ATOMIC_MOVE);
        }
        for (String path : deletions) {
            Files.deleteIfExists(new File(root, path).toPath());
        }
        File part = new File(root, MANIFEST + ".part");
        Files.write(part.toPath(), format(packaged).getBytes(StandardCharsets.UTF_8));
        Files.move(
                part.toPath(),
                new File(root, MANIFEST).toPath(),
                StandardCopyOption.REPLACE_EXISTING,
                StandardCopyOption.ATOMIC_MOVE);
    }

    /** The manifest of every file under root/prefix, sorted by path. */
    public static List<Entry> scan(File root, String prefix) throws IOException {
        List<Entry> out = new ArrayList<>();
        walk(root, prefix, out);
        out.sort((a, b) -> a.path.compareTo(b.path));
        return out;
    }

    private static void walk(File root, String path, List<Entry> out) throws IOException {
        File f = new File(root, path);
        if (f.isDirectory()) {
            String[] names = f.list();
            if (names == null) {
                throw new IOException("cannot list " + f);
            }
            for (String name : names) {
                walk(root, path + "/" + name, out);
            }
        } else if (f.isFile() && safePath(path)) {
            byte[] bytes = Files.readAllBytes(f.toPath());
            out.add(new Entry(path, bytes.length, hex(sha256().digest(bytes))));
        }
    }

    private static MessageDigest sha256() {
        try {
            return MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("no SHA-256", e);
        }
    }

    private static String hex(byte[] bytes) {
        StringBuilder out = new StringBuilder(bytes.length * 2);
        for (byte b : bytes) {
            out.append(Character.forDigit((b >> 4) & 15, 16));
            out.append(Character.forDigit(b & 15, 16));
        }
        return out.toString();
    }

    /** Writes the manifest of ROOT/res to FILE: java org.fallbeat.host.AssetCopyPlan ROOT FILE. */
    public static void main(String[] args) throws IOException {
        if (args.length != 2) {
            System.err.println("usage: AssetCopyPlan PACKAGE_ROOT MANIFEST_FILE");
            System.exit(2);
        }
        Files.write(
                new File(args[1]).toPath(),
                format(scan(new File(args[0]), "res")).getBytes(StandardCharsets.UTF_8));
    }
}
