#!/usr/bin/env python3
"""Writes the garage's SVG sources into this folder: the screen's panels and
buttons, a tower icon per line (atlas "uniticons") and an upgrade icon per
upgrade, each in a learned and a greyed not-learned form.

    tools/art/upgrade/make_svgs.py        (tools/make-art runs it)

An upgrade icon is the line's colour plate with the glyph of its effect, so a
new upgrade is one line in UPGRADES."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
INK = "#33271e"

# line -> (plate colour, plate shade)
LINES = {
    "scorp": ("#9b6a3c", "#7a4f2a"),
    "cannon": ("#8a8f99", "#5c616b"),
    "mortar": ("#c8453c", "#8f2f29"),
    "freeze": ("#4fa8d8", "#2f7aa8"),
    "tesla": ("#8a5cc8", "#5f3c94"),
}

# upgrade -> glyph; the line is the name before "_".
UPGRADES = {
    "scorp_damage": "damage", "scorp_range": "range", "scorp_rate": "rate", "scorp_crit": "crit",
    "cannon_damage": "damage", "cannon_range": "range", "cannon_splash": "blast", "cannon_cost": "cost",
    "mortar_damage": "damage", "mortar_range": "range", "mortar_cost": "cost", "mortar_blast": "blast",
    "freeze_slow": "slow", "freeze_range": "range", "freeze_time": "time", "freeze_cost": "cost",
    "tesla_damage": "damage", "tesla_range": "range", "tesla_targets": "targets", "tesla_cost": "cost",
}

# Glyphs on a 96x96 plate, drawn in light with the dark outline.
GLYPHS = {
    "damage": '<path d="M48 14 L60 44 L52 44 L52 80 L44 80 L44 44 L36 44 Z" fill="{light}"/>',
    "range": '<circle cx="48" cy="48" r="28" fill="none" stroke="{light}" stroke-width="7"/>'
             '<circle cx="48" cy="48" r="28" fill="none"/>'
             '<circle cx="48" cy="48" r="11" fill="{light}"/>',
    "rate": '<path d="M20 26 L42 48 L20 70 L30 70 L52 48 L30 26 Z" fill="{light}"/>'
            '<path d="M44 26 L66 48 L44 70 L54 70 L76 48 L54 26 Z" fill="{light}"/>',
    "crit": '<path d="M48 12 L56 36 L82 36 L61 52 L69 78 L48 62 L27 78 L35 52 L14 36 L40 36 Z" fill="{light}"/>',
    "cost": '<circle cx="48" cy="48" r="30" fill="{accent}"/>'
            '<rect x="32" y="43" width="32" height="10" rx="3" fill="{light}"/>',
    "blast": '<path d="M48 10 L55 32 L78 20 L66 42 L88 50 L64 57 L74 80 L52 66 L44 88 L38 64 L14 74 L28 54 L8 44 L32 38 L22 16 L42 30 Z" fill="{accent}"/>'
             '<circle cx="48" cy="49" r="12" fill="{light}"/>',
    "slow": '<g stroke="{light}" stroke-width="7" stroke-linecap="round">'
            '<path d="M48 16 L48 80 M20 32 L76 64 M20 64 L76 32"/></g>'
            '<g fill="none" stroke-width="2"><path d="M48 16 L48 80 M20 32 L76 64 M20 64 L76 32"/></g>'
            '<circle cx="48" cy="48" r="8" fill="{light}"/>',
    "time": '<path d="M28 16 L68 16 L68 22 L52 48 L68 74 L68 80 L28 80 L28 74 L44 48 L28 22 Z" fill="{light}"/>'
            '<path d="M36 74 L48 60 L60 74 Z" fill="{accent}" stroke="none"/>',
    "targets": '<path d="M24 66 L48 30 L72 66" fill="none" stroke="{light}" stroke-width="6"/>'
               '<circle cx="24" cy="66" r="10" fill="{accent}"/><circle cx="48" cy="30" r="10" fill="{accent}"/>'
               '<circle cx="72" cy="66" r="10" fill="{accent}"/>',
}

# Tower silhouettes for the unit buttons and the info panel (80x80).
TOWERS = {
    "scorp": '<rect x="22" y="40" width="36" height="34" rx="4" fill="#9b6a3c"/>'
             '<path d="M10 34 Q40 14 70 34" fill="none" stroke-width="6"/>'
             '<path d="M10 34 Q40 14 70 34" fill="none" stroke="#d9b27c" stroke-width="3"/>'
             '<rect x="36" y="14" width="8" height="30" rx="2" fill="#f2c14e"/>'
             '<path d="M40 6 L46 16 L34 16 Z" fill="#e8e8e8"/>',
    "cannon": '<rect x="16" y="46" width="48" height="28" rx="5" fill="#8a8f99"/>'
              '<rect x="14" y="28" width="46" height="20" rx="9" fill="#5c616b" transform="rotate(-18 40 40)"/>'
              '<circle cx="62" cy="28" r="6" fill="#33271e"/>',
    "mortar": '<path d="M12 74 L20 50 L60 50 L68 74 Z" fill="#9b6a3c"/>'
              '<path d="M24 52 L28 18 L52 18 L56 52 Z" fill="#5c616b"/>'
              '<ellipse cx="40" cy="18" rx="13" ry="5" fill="#33271e"/>',
    "freeze": '<rect x="24" y="56" width="32" height="18" rx="4" fill="#8a8f99"/>'
              '<path d="M40 6 L56 30 L40 60 L24 30 Z" fill="#8fd3ff"/>'
              '<path d="M40 6 L47 30 L40 60 L33 30 Z" fill="#dff4ff" stroke="none"/>',
    "tesla": '<rect x="26" y="50" width="28" height="24" rx="4" fill="#5c616b"/>'
             '<rect x="34" y="22" width="12" height="30" fill="#b07a3c"/>'
             '<circle cx="40" cy="18" r="11" fill="#f2c14e"/>'
             '<path d="M14 10 L24 18 L18 22 L28 30" fill="none" stroke="#8fd3ff" stroke-width="3"/>'
             '<path d="M66 10 L56 18 L62 22 L52 30" fill="none" stroke="#8fd3ff" stroke-width="3"/>',
}


def write(name, width, height, body, comment):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">\n  <!-- {comment} -->\n'
           f'  <g stroke="{INK}" stroke-width="3" stroke-linejoin="round">\n    {body}\n  </g>\n</svg>\n')
    with open(os.path.join(HERE, name + ".svg"), "w") as f:
        f.write(svg)


def plate(fill, shade):
    return (f'<rect x="2.5" y="2.5" width="91" height="91" rx="16" fill="{shade}"/>'
            f'<rect x="2.5" y="2.5" width="91" height="82" rx="16" fill="{fill}"/>'
            f'<rect x="10" y="8" width="76" height="8" rx="4" fill="#ffffff" opacity="0.25" stroke="none"/>'
            f'<rect x="2.5" y="2.5" width="91" height="91" rx="16" fill="none"/>')


def upgrade_icons():
    for name, glyph in UPGRADES.items():
        fill, shade = LINES[name.split("_")[0]]
        body = plate(fill, shade) + GLYPHS[glyph].format(light="#f6e7c8", accent="#f2c14e")
        write(name, 96, 96, body, f"Upgrade {name}, learned: the line's plate and the {glyph} glyph.")
        body = plate("#a7a39b", "#7d7a74") + GLYPHS[glyph].format(light="#d6d2ca", accent="#bdb8ae")
        write(name + "_off", 96, 96, body, f"Upgrade {name}, not learned yet: the same, greyed.")


def tower_icons():
    for name, body in TOWERS.items():
        write("unit_" + name, 80, 80, body, f"The {name} line's icon on its button and in the info panel.")


def screen_pieces():
    write("background", 1366, 768,
          '<rect x="0" y="0" width="1366" height="768" fill="#5f9e3a" stroke="none"/>'
          '<path d="M0 600 Q300 540 683 600 T1366 590 L1366 768 L0 768 Z" fill="#4f8a30" stroke="none"/>'
          '<rect x="0" y="0" width="1366" height="84" fill="#9b6a3c"/>'
          '<rect x="0" y="70" width="1366" height="14" fill="#7a4f2a" stroke="none"/>',
          "The garage's backdrop: a grass field under a wooden beam for the title.")
    wood = ('<rect x="1.5" y="1.5" width="{w}" height="{h}" rx="22" fill="#9b6a3c"/>'
            '<rect x="13.5" y="13.5" width="{iw}" height="{ih}" rx="14" fill="#f6e7c8"/>')
    write("panel_info", 400, 600, wood.format(w=397, h=597, iw=373, ih=573),
          "The info panel: a wooden frame around parchment.")
    write("panel_upgrades", 460, 354, wood.format(w=457, h=351, iw=433, ih=327),
          "The board that holds the twelve upgrade slots.")
    write("slot", 102, 102,
          '<rect x="2.5" y="2.5" width="97" height="97" rx="18" fill="#e6cfa3"/>'
          '<rect x="9" y="9" width="84" height="84" rx="14" fill="none" stroke="#c9ad7d" stroke-width="2"/>',
          "An empty upgrade slot, under its icon.")
    button = ('<rect x="2.5" y="2.5" width="107" height="107" rx="20" fill="{shade}"/>'
              '<rect x="2.5" y="2.5" width="107" height="98" rx="20" fill="{fill}"/>'
              '<rect x="12" y="10" width="88" height="8" rx="4" fill="#ffffff" opacity="0.3" stroke="none"/>'
              '<rect x="2.5" y="2.5" width="107" height="107" rx="20" fill="none"/>')
    write("icon01", 112, 112, button.format(fill="#f2c14e", shade="#d99a2b"),
          "The chosen unit's button: gold.")
    write("icon02", 112, 112, button.format(fill="#c89a62", shade="#9b6a3c"),
          "The other units' buttons: wood.")
    write("add", 40, 40,
          '<circle cx="20" cy="20" r="17" fill="#86c55a"/>'
          '<path d="M20 10 L20 30 M10 20 L30 20" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>',
          "Something can be learned for this unit.")
    write("learn", 240, 76,
          '<rect x="1.5" y="1.5" width="237" height="73" rx="22" fill="#4f8a30"/>'
          '<rect x="1.5" y="1.5" width="237" height="64" rx="22" fill="#86c55a"/>'
          '<rect x="14" y="9" width="212" height="9" rx="4" fill="#b8e08f" stroke="none"/>'
          '<rect x="1.5" y="1.5" width="237" height="73" rx="22" fill="none"/>',
          "The learn button.")
    write("close", 72, 72,
          '<circle cx="36" cy="36" r="33" fill="#c8453c"/>'
          '<path d="M24 24 L48 48 M48 24 L24 48" stroke="#ffffff" stroke-width="7" stroke-linecap="round"/>',
          "Closes the garage.")
    write("garage", 104, 104,
          '<rect x="2.5" y="2.5" width="99" height="99" rx="22" fill="#7a4f2a"/>'
          '<rect x="2.5" y="2.5" width="99" height="90" rx="22" fill="#9b6a3c"/>'
          '<path d="M24 80 L62 42" stroke-width="14" stroke-linecap="round"/>'
          '<path d="M24 80 L62 42" stroke="#d9b27c" stroke-width="8" stroke-linecap="round"/>'
          '<path d="M56 20 L84 20 L84 34 L74 44 L60 44 L52 36 Z" fill="#8a8f99"/>'
          '<rect x="2.5" y="2.5" width="99" height="99" rx="22" fill="none"/>',
          "The world map's garage button: a hammer on a wooden plate.")
    write("badge", 44, 44, '<circle cx="22" cy="22" r="19" fill="#c8453c"/>',
          "The garage button's count badge; the number is drawn over it.")


if __name__ == "__main__":
    upgrade_icons()
    tower_icons()
    screen_pieces()
