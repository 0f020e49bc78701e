#!/usr/bin/python3
"""Regenerates every picture, sheet, font, character map, armature and scene file of the game
into res/ (all but res/music and res/sounds). Usage: tools/art/generate.py [--res DIR]"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fallbeat_art import armatures, backgrounds, frames, scenes, writers  # noqa: E402
from fallbeat_art import draw as d  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--res", default=os.path.join(here, "..", "..", "res"))
    args = parser.parse_args()
    res = os.path.abspath(args.res)

    def folder(name):
        path = os.path.join(res, name)
        os.makedirs(path, exist_ok=True)
        return path

    sizes = {}
    for sheet, (sub, table) in frames.frame_table().items():
        images = {name: fn() for name, fn in table.items()}
        sizes.update(writers.write_sheet(folder(sub), sheet, images))
        print("sheet %-22s %3d frames -> res/%s" % (sheet, len(images), sub))

    backgrounds.background().save(os.path.join(folder("gameMain"), "bg.jpg"), quality=90,
                                  optimize=True)
    stage = backgrounds.stage()
    stage.save(os.path.join(folder("gameLayer"), "stage_lanes.png"), optimize=True)
    sizes["stage_lanes.png"] = stage.size
    print("bg.jpg, stage_lanes.png")

    fonts = folder("fonts")
    writers.write_bmfont(fonts, "num_score", 46, d.WHITE, (120, 230, 255), (8, 20, 50), d.CYAN)
    writers.write_bmfont(fonts, "num_white", 32, d.WHITE, (200, 190, 255), (16, 10, 40), d.VIOLET)
    writers.write_bmfont(fonts, "num_gold", 32, (255, 250, 220), d.GOLD, (40, 24, 6), d.ORANGE)
    print("fonts num_score, num_white, num_gold")

    digit = folder("digit")
    writers.write_charmap(os.path.join(digit, "perfectdigit.png"), (255, 255, 230), d.GOLD, d.ORANGE)
    writers.write_charmap(os.path.join(digit, "nicedigit.png"), d.WHITE, d.CYAN, (40, 120, 255))
    writers.write_charmap(os.path.join(digit, "greatdigit.png"), d.WHITE, d.LIME, (40, 180, 60))
    print("character maps perfect, nice, great")

    for path, build in armatures.ARMATURES.items():
        target = os.path.join(res, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        data = build()
        for arm in data["armatures"]:
            for anim in arm["animations"]:
                for bone_name, keys in anim["tracks"].items():
                    frames_ = [k["frame"] for k in keys]
                    assert frames_ == sorted(set(frames_)) and frames_[-1] <= anim["duration"], \
                        "%s: track %s needs increasing frames within the duration" % (path, bone_name)
            for bone in arm["bones"]:
                for disp in bone["displays"]:
                    assert disp in sizes, "armature %s names unknown frame %s" % (path, disp)
        writers.write_armature(target, data)
    print("armatures", ", ".join(armatures.ARMATURES))

    scenes.SIZES.update(sizes)
    for name, (sub, build) in scenes.SCENES.items():
        with open(os.path.join(folder(sub), name), "w", encoding="utf-8") as f:
            json.dump(build(), f, indent=1, ensure_ascii=False)
            f.write("\n")
    print("scene files", len(scenes.SCENES))


if __name__ == "__main__":
    main()
