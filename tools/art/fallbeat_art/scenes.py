"""The ten scene files: node trees in the JSON scene format of docs/formats.md, laid out for
the 1280 x 720 design space. Every node the game looks up by name is here with the kind and
parent it expects; the rest is decoration.

`SIZES` (frame name -> (w, h)) is filled by the generator before the scenes are built, so
children can be placed in their parent's content box.
"""

from .geometry import (BAND_CENTER, DESIGN_H, DESIGN_W, STRIP_H, STRIP_OVERHANG, lane_x)

SIZES = {}
FONT = "DejaVuSans-Bold.ttf"


def node(kind, name, pos=None, children=None, **fields):
    n = {"kind": kind, "name": name}
    if pos is not None:
        n["position"] = [round(pos[0], 2), round(pos[1], 2)]
    n.update(fields)
    if children:
        n["children"] = children
    return n


def sprite(name, image, pos, children=None, **fields):
    return node("Sprite", name, pos, children, image=image, **fields)


def button(name, normal, pressed, pos, children=None, **fields):
    return node("Button", name, pos, children, normal=normal, pressed=pressed, **fields)


def bmfont(name, font, text, pos, **fields):
    return node("TextBMFont", name, pos, font=font, text=text, **fields)


def box(name, image, pos_center, children=None):
    """A container drawn with `image`, placed by its centre; children use its lower-left space."""
    w, h = SIZES[image]
    return node("Layout", name, (pos_center[0] - w / 2, pos_center[1] - h / 2), children,
                size=[w, h], backgroundImage=image)


def scene(root_children):
    return {"version": 1, "root": node("Node", "root", None, root_children,
                                        size=[DESIGN_W, DESIGN_H])}


def centre(image):
    w, h = SIZES[image]
    return (w / 2, h / 2)


# ---------------------------------------------------------------- shared widgets

def level_row():
    slots = []
    for i in range(5):
        slots.append(sprite("lifeblack_%d" % i, "m_lifeblack.png", (170 + i * 58, 48),
                            [sprite("lifegray_%d" % i, "m_lifegray.png", centre("m_lifeblack.png"))]))
    return box("leveline_bg", "m_leveline_bg.png", (290, 660), [
        bmfont("level", "num_white.fnt", "1", (92, 48)),
        *slots,
        button("buylife", "m_buylife.png", "m_buylife_p.png", (490, 48)),
    ])


def gold_box():
    return box("buybg_diamond", "m_buybg_diamond.png", (1120, 660), [
        bmfont("diamondnum", "num_gold.fnt", "0", (170, 48)),
    ])


def menu_buttons(exit_image="m_exit.png", exit_on="m_exiton.png"):
    def with_light(name, image, light_name, light, x):
        return button(name, image, image, (x, 52),
                      [sprite(light_name, light, centre(image), visible=False)])
    return [
        with_light("Button_back", "m_back.png", "m_backon", "m_backon.png", 110),
        with_light("Button_list", "m_list.png", "m_backon", "m_liston.png", 990),
        with_light("Button_exit", exit_image, "exiton", exit_on, 1170),
    ]


# ---------------------------------------------------------------- the ten files

def start_scene():
    return scene([
        sprite("title", "st_title.png", (640, 500)),
        button("Button_app", "st_app.png", "st_app_p.png", (640, 290)),
        button("Button_local", "st_local.png", "st_local_p.png", (640, 170)),
        button("Button_settings", "st_settings.png", "st_settings_p.png", (640, 78)),
        node("Text", "hint", (640, 24), text="Keys D F J K play the lanes  \u00b7  S settings  \u00b7  Esc goes back",
             font=FONT, fontSize=18, color=[170, 150, 230]),
    ])


def game_main_layer():
    row_w, row_h = SIZES["m_row.png"]
    row = node("Layout", "Panel", (0, 0), [
        button("Button", "m_row.png", "m_row_p.png", (row_w / 2, row_h / 2 + 1), [
            node("Text", "num", (62, row_h / 2), text="1.", font=FONT, fontSize=30,
                 color=[255, 210, 90]),
            node("Text", "song", (112, row_h / 2), text="", font=FONT, fontSize=30,
                 anchor=[0, 0.5], hAlign="left", color=[240, 236, 255]),
        ]),
    ], size=[row_w, row_h + 2])
    lrow = [row]
    return scene([
        sprite("title", "m_title.png", (640, 578)),
        level_row(),
        box("lifeline_bg", "m_lifeline_bg.png", (760, 660), [
            bmfont("timeminute", "num_gold.fnt", "04", (128, 52)),
            bmfont("timesecond", "num_gold.fnt", "59", (192, 52)),
            *[sprite("triangle_%d" % i, "m_triangle.png", (242 + i * 22, 48)) for i in range(6)],
        ]),
        gold_box(),
        sprite("list_bg", "m_list_bg.png", (640, 318)),
        node("ListView", "songListView", (300, 100), lrow, size=[row_w, 436], direction="vertical",
             itemMargin=9, gravity="center", scrollTime=0.3),
        box("main_kuang_zuo", "m_side_bg.png", (205, 318), [
            button("Button_down", "m_down.png", "m_down_p.png", centre("m_side_bg.png")),
        ]),
        box("main_kuang_you", "m_side_bg.png", (1075, 318), [
            button("Button_up", "m_up.png", "m_up_p.png", centre("m_side_bg.png")),
        ]),
        *menu_buttons(),
    ])


def game_4key_layer():
    hit_keys = [sprite("key_%d_black" % (n + 1), "key_black_%d.png" % (n + 1),
                       (lane_x(n, BAND_CENTER), BAND_CENTER)) for n in range(4)]
    pad_y = STRIP_H / 2
    pads = [sprite("key_gray_%d" % (n + 1), "key_gray_%d.png" % (n + 1),
                   (lane_x(n, pad_y) + STRIP_OVERHANG, pad_y)) for n in range(4)]
    return scene([
        sprite("stage", "stage_lanes.png", (0, 0), anchor=[0, 0]),
        sprite("keyboradbg", "keyborad_bg.png", (DESIGN_W / 2, STRIP_H / 2), pads),
        *hit_keys,
        sprite("hp_bg", "hp_bg.png", (240, 662), [
            sprite("lifeprobg", "lifeprobg.png", (300, 44), [
                node("LoadingBar", "lifeprogress", centre("lifeprobg.png"), image="lifeprogress.png",
                     direction="left", percent=100),
            ]),
            bmfont("levelnum", "num_white.fnt", "1", (96, 34)),
        ]),
        sprite("energy_Bg", "energy_bg.png", (240, 576), [
            sprite("energyprobg", "energyprobg.png", (300, 32)),
            node("LoadingBar", "energy_process", (300, 32), image="energy_process.png",
                 direction="left", percent=0),
        ]),
        sprite("musicPressbg", "musicpressbg.png", (640, 702), [
            node("LoadingBar", "musicprogress", centre("musicpressbg.png"), image="musicprogress.png",
                 direction="left", percent=0),
        ]),
        sprite("scorebg", "scorebg.png", (1040, 652), [
            bmfont("score", "num_score.fnt", "0", (180, 44)),
            button("pausebt", "pausebt.png", "pausebt_p.png", (385, 55)),
        ]),
        sprite("blueright_1", "blueright.png", (44, 160)),
        sprite("blueright_2", "blueleft.png", (DESIGN_W - 44, 160)),
        sprite("oraright_1", "oraright.png", (44, 160), visible=False),
        sprite("oraright_2", "oraleft.png", (DESIGN_W - 44, 160), visible=False),
    ])


def game_pause_layer():
    w, h = SIZES["pausebg.png"]
    return scene([
        sprite("pausebg", "pausebg.png", (640, 360), [
            sprite("title", "pause_title.png", (w / 2, h - 70)),
            button("btnresume", "btnresume.png", "btnresume_p.png", (w / 2, 290)),
            button("btnrestart", "btnrestart.png", "btnrestart_p.png", (w / 2, 185)),
            button("btnquit", "btnquit.png", "btnquit_p.png", (w / 2, 80)),
        ]),
    ])


def game_over_layer():
    return scene([sprite("gameover", "gameover.png", (640, 400))])


def game_win_layer():
    return scene([
        sprite("winbg_1", "winbg.png", (640, 400), [
            sprite("win_5", "win_5.png", centre("winbg.png")),
        ]),
    ])


def change_layer():
    return scene([
        sprite("up_1", "up_1.png", (640, 540)),
        # The emblem rides on the lower half, centred on its top edge (the seam when closed).
        sprite("down_1", "down_1.png", (640, 180), [
            sprite("logo", "curtain_logo.png", (640, 360)),
        ]),
    ])


def buy_life_layer():
    w, h = SIZES["s_panel.png"]
    bw, bh = SIZES["s_buy.png"]
    return scene([
        sprite("s_life_bg_1", "s_panel.png", (640, 360), [
            bmfont("price", "num_gold.fnt", "88", (420, h - 140)),
            button("decrease", "s_decrease.png", "s_decrease_p.png", (200, 170)),
            bmfont("num", "num_white.fnt", "1", (310, 170)),
            button("add", "s_add.png", "s_add_p.png", (420, 170)),
            button("Button_buy", "s_buy.png", "s_buy_p.png", (310, 72), [
                sprite("buy_label", "s_buy_label.png", (82, bh / 2)),
                sprite("buy_gem", "s_gem.png", (158, bh / 2)),
                bmfont("totalprice", "num_gold.fnt", "88", (218, bh / 2)),
            ]),
            button("back", "s_back.png", "s_back_p.png", (w - 44, h - 44)),
        ]),
    ])


def results(win):
    """Both results screens on one plan, in the panel (y 100 to 580): the headline (score and
    best at the left, accuracy and streak at the right, the grade or the failed mark between
    them), then the key judgements, then how they were hit (early, late), the holds and the
    storms. The band under them (y 110 to 200, x 150 to 1130) is kept free for a picture of the
    play's timing."""
    def cell(key, label, value, x, y_caption, y_value, font="num_white.fnt", image=None):
        return [sprite("cap_" + key, image or "r_cap_%s.png" % key, (x, y_caption)),
                bmfont(label, font, value, (x, y_value))]
    headline_y, second_y = (545, 500), (452, 414)
    judgements_y, details_y = (350, 312), (270, 232)
    common = [
        sprite("title", "r_title_win.png" if win else "r_title_over.png", (770, 660)),
        level_row(),
        gold_box(),
        sprite("panel", "r_panel.png", (640, 340)),
        *cell("score", "score", "0", 280, headline_y[0], headline_y[1], "num_score.fnt"),
        *cell("best", "highscore", "0", 280, *second_y),
        *cell("accuracy", "accuracy", "0.00%", 1000, headline_y[0], headline_y[1] + 2),
        *cell("streak", "streak", "0", 1000, *second_y),
        # The key judgements (taps and hold heads; the misses with the holds let go too early).
        *cell("perfect", "perfectnum", "0", 325, *judgements_y),
        *cell("nice", "nicenum", "0", 535, *judgements_y),
        *cell("great", "greatnum", "0", 745, *judgements_y),
        *cell("miss", "misskey", "0", 955, *judgements_y),
        # Nice and great hits before and after their moment; the holds; the storms.
        *cell("early", "earlynum", "0", 220, *details_y),
        *cell("late", "latenum", "0", 430, *details_y),
        *cell("ticks", "ticknum", "0", 640, *details_y),
        *cell("breaks", "breaknum", "0", 850, *details_y),
        *cell("storm", "storm", "0", 1060, *details_y, image="r_cap_storms.png"),
    ]
    if win:
        # The grade letters are stamped by the scene at (665, 423); this is their caption.
        extra = [sprite("cap_grade", "r_cap_grade.png", (665, headline_y[0]))]
        buttons = menu_buttons()
    else:
        extra = []
        buttons = menu_buttons("r_retry.png", "r_retryon.png")
    return scene(common + extra + buttons)


# Scene file -> (folder under res/, builder).
SCENES = {
    "StartScene.csb": ("startLayer", start_scene),
    "GameMainLayer.csb": ("gameMain", game_main_layer),
    "Game4KeyLayer.csb": ("gameLayer", game_4key_layer),
    "GamePauseLayer.csb": ("pauseLayer", game_pause_layer),
    "GameOverLayer.csb": ("gameEnd", game_over_layer),
    "GameWinLayer.csb": ("gameEnd", game_win_layer),
    "ChangeLayer.csb": ("changeLayer", change_layer),
    "BuyLifeLayer.csb": ("shop", buy_life_layer),
    "GameWinScoreLayer.csb": ("scoreLayer", lambda: results(True)),
    "GameOverScoreLayer.csb": ("scoreLayer", lambda: results(False)),
}
