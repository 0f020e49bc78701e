"""The four effect animations: a burst (perfect), a ring (click), a glow (green_glow) and a
crackle (electricize). Each file holds one armature of the same name with a "play" animation.

Paths are relative to res/. Bone positions are in points, y up, around the armature origin.
"""


def _file(sheet, armature, bones, duration, loop, tracks, frame_rate=60):
    return {
        "version": 1,
        "frameRate": frame_rate,
        "spriteSheets": [sheet],
        "armatures": [{
            "name": armature,
            "bones": bones,
            "animations": [{"name": "play", "duration": duration, "loop": loop, "tracks": tracks}],
        }],
    }


def perfect():
    # 24 frames = 0.4 s: the whole life of a judgement picture.
    sparks = [(-170, 40), (170, 40), (-120, -40), (120, -40)]
    bones = [
        {"name": "rays", "parent": "", "z": 0, "displays": ["perfect_rays.png"]},
        {"name": "ring", "parent": "", "z": 1, "displays": ["perfect_ring.png"]},
        {"name": "word", "parent": "", "z": 2, "displays": ["perfect_word.png"]},
    ]
    tracks = {
        "rays": [{"frame": 0, "scale": 0.3, "opacity": 220, "rotation": 0},
                 {"frame": 24, "scale": 1.1, "opacity": 0, "rotation": 45}],
        "ring": [{"frame": 0, "scale": 0.2, "opacity": 255},
                 {"frame": 16, "scale": 1.6, "opacity": 0}],
        "word": [{"frame": 0, "scale": 1.6, "opacity": 120},
                 {"frame": 5, "scale": 0.92, "opacity": 255},
                 {"frame": 9, "scale": 1.0}],
    }
    for i, (x, y) in enumerate(sparks):
        name = "spark%d" % (i + 1)
        bones.append({"name": name, "parent": "", "z": 3, "displays": ["perfect_spark.png"]})
        tracks[name] = [{"frame": 0, "position": [0, 0], "scale": 0.4, "opacity": 255, "rotation": 0},
                        {"frame": 20, "position": [x, y], "scale": 1.0, "opacity": 0,
                         "rotation": 90 if x > 0 else -90}]
    return _file("perfect0.plist", "perfect", bones, 24, False, tracks)


def click():
    # A ring that keeps rippling out from under the finger while it is down.
    bones = [
        {"name": "dot", "parent": "", "z": 0, "displays": ["click_dot.png"]},
        {"name": "ring", "parent": "", "z": 1, "displays": ["click_ring.png"]},
        {"name": "ring2", "parent": "", "z": 1, "displays": ["click_ring.png"]},
    ]
    tracks = {
        "dot": [{"frame": 0, "scale": 0.8, "opacity": 200},
                {"frame": 18, "scale": 1.1, "opacity": 255},
                {"frame": 36, "scale": 0.8, "opacity": 200}],
        "ring": [{"frame": 0, "scale": 0.3, "opacity": 255},
                 {"frame": 36, "scale": 1.2, "opacity": 0}],
        "ring2": [{"frame": 0, "scale": 0.75, "opacity": 128},
                  {"frame": 18, "scale": 1.2, "opacity": 0},
                  {"frame": 19, "scale": 0.3, "opacity": 255, "tween": True},
                  {"frame": 36, "scale": 0.75, "opacity": 128}],
    }
    return _file("click0.plist", "click", bones, 36, True, tracks)


def green_glow():
    # A breathing green glow on the hit key, with a flare and rising sparks.
    bones = [
        {"name": "glow", "parent": "", "z": 0, "displays": ["green_glow.png"]},
        {"name": "flare", "parent": "", "z": 1, "displays": ["green_flare.png"]},
    ]
    tracks = {
        "glow": [{"frame": 0, "scale": 1.0, "opacity": 200},
                 {"frame": 20, "scale": 1.12, "opacity": 255},
                 {"frame": 40, "scale": 1.0, "opacity": 200}],
        "flare": [{"frame": 0, "scale": [0.7, 1.0], "opacity": 180},
                  {"frame": 20, "scale": [1.15, 1.0], "opacity": 255},
                  {"frame": 40, "scale": [0.7, 1.0], "opacity": 180}],
    }
    for i, x in enumerate((-60, 0, 60)):
        name = "spark%d" % (i + 1)
        bones.append({"name": name, "parent": "", "z": 2, "displays": ["green_spark.png"]})
        start = 2 + i * 11
        tracks[name] = [{"frame": 0, "position": [x, 0], "opacity": 0, "scale": 0.5},
                        {"frame": start, "position": [x, 0], "opacity": 255, "scale": 0.8},
                        {"frame": min(start + 26, 40), "position": [x * 1.3, 70], "opacity": 0,
                         "scale": 0.4}]
    return _file("right0.plist", "green_glow", bones, 40, True, tracks)


def electricize():
    # A crackle: three bolt pictures switched every three frames over a flickering glow.
    bones = [
        {"name": "glow", "parent": "", "z": 0, "displays": ["electricize_glow.png"]},
        {"name": "bolt", "parent": "", "z": 1,
         "displays": ["electricize_1.png", "electricize_2.png", "electricize_3.png"]},
    ]
    tracks = {
        "glow": [{"frame": 0, "opacity": 255, "scale": 1.0},
                 {"frame": 3, "opacity": 170, "scale": 1.08},
                 {"frame": 6, "opacity": 255, "scale": 0.96},
                 {"frame": 9, "opacity": 190, "scale": 1.05},
                 {"frame": 12, "opacity": 255, "scale": 1.0}],
        "bolt": [{"frame": 0, "display": 0, "rotation": 0, "opacity": 255},
                 {"frame": 3, "display": 1, "rotation": 0, "tween": False},
                 {"frame": 6, "display": 2, "rotation": 180, "tween": False},
                 {"frame": 9, "display": 0, "rotation": 180, "tween": False},
                 {"frame": 12, "display": 1, "rotation": 0}],
    }
    return _file("electricize0.plist", "electricize", bones, 12, True, tracks)


# Path under res/ -> file content.
ARMATURES = {
    "effect/perfect/perfect.ExportJson": perfect,
    "effect/click/click.ExportJson": click,
    "effect/green_glow/green_glow.ExportJson": green_glow,
    "effect/electricize/electricize.ExportJson": electricize,
}
