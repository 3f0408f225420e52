"""The main window as a person sees it: maximised, black, the panel on top, the level laid out."""

import os
import unittest

from harness import (CAPTION, ECHO_BOX, INV_H, PANEL_H, QUIET_SCRIPT, TWIPS, Demo, Layout,
                     Session, is_yellow, pixel_of, sprite, start_for_class, wait_for,
                     wait_for_pictures)
from support import pulse


STAR_GREYS = {(64, 64, 64), (128, 128, 128), (192, 192, 192), (255, 255, 255)}


def is_yellowish(r, g, b):
    """Yellow text, smoothed at its edges."""
    return r > 128 and g > 128 and b < 100 and abs(r - g) < 40


def is_dark(r, g, b):
    return r + g + b < 200


class StartedWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start_for_class(cls, script=QUIET_SCRIPT)
        cls.geometry = cls.demo.geometry()
        cls.layout = Layout(cls.geometry)
        # The pictures the window showed so far may be the window manager's (its frame as the
        # window maximised, on a busy machine a good while before the game draws): the ship
        # at its place says the game's first whole picture is on the screen.
        ship, place = sprite("SHIP"), cls.layout.screen(*cls.layout.ship)
        wait_for(lambda: place in cls.server.screenshot().find(ship), 15)
        cls.shot = cls.server.screenshot()
        cls.session.keep(cls.shot, "started-window")

    def test_window_is_maximised_with_its_caption(self):
        state = self.server.property(self.window, "_NET_WM_STATE")
        self.assertIn("_NET_WM_STATE_MAXIMIZED_VERT", state)
        self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", state)
        self.assertIn(f'"{CAPTION}"', self.server.property(self.window, "_NET_WM_NAME"))
        # Maximised on this 1920 x 1080 screen: the frame fills it.
        self.assertEqual(self.geometry["W"], 1920 * TWIPS)
        self.assertEqual(self.geometry["H"], 1080 * TWIPS)

    def test_panel_is_centred_at_the_top(self):
        px, py, pw, ph = self.layout.panel_rect()
        bx, by, bw, bh = ECHO_BOX
        # The yellow text box marks the panel's left edge, at the top of the drawing area.
        box = (px + bx + 3, py + by + 3, bw - 6, min(bh, ph - by) - 6)
        self.assertGreater(self.shot.count(box, is_yellow), 0.6 * box[2] * box[3])
        self.assertFalse(is_yellow(*self.shot.pixel(px - 1, py + by + 10)))
        self.assertTrue(is_yellow(*self.shot.pixel(px + 4, py + by + 10)))
        # The explanation: yellow text on the panel's black, all of it above the panel's
        # bottom edge.
        text = (px + 120, py, 493, ph)
        self.assertGreater(self.shot.count(text, is_yellowish), 2000)
        last_line = (px + 120, py + 52, 300, 13)
        self.assertGreater(self.shot.count(last_line, is_yellowish), 100)
        below = (px + 120, py + 66, 493, ph - 66)
        self.assertEqual(self.shot.count(below, is_yellowish), 0)
        # The label's caption in white over the box's top.
        caption = (px, py, 113, 16)
        self.assertGreater(self.shot.count(caption, lambda r, g, b: r == g == b > 160), 100)

    def test_playfield_is_black_with_stars(self):
        x0, y0 = self.geometry["x"], self.geometry["y"] + pixel_of(PANEL_H)
        # Stars: small dots in the four greys, nothing else but black, away from the sprites:
        # below the formation, which on a busy machine may have come down some way by the
        # time of the screenshot, and above the ship.
        top = self.layout.screen(0, self.layout.rows[4][0] + INV_H + 200)[1]
        invader = sprite("INVADER")
        for _, y in self.shot.find(invader):
            top = max(top, y + invader.height + pixel_of(200))
        ship_top = self.layout.screen(*self.layout.ship)[1]
        band = (x0, top, 1920, min(400, ship_top - top))
        self.assertGreater(band[3], 100, "the formation is down by the ship")
        colours = {}
        for y in range(band[1], band[1] + band[3]):
            row = self.shot.row(y)
            for i in range(0, len(row), 3):
                c = tuple(row[i:i + 3])
                if c != (0, 0, 0):
                    colours[c] = colours.get(c, 0) + 1
        self.assertTrue(set(colours) <= STAR_GREYS, colours)
        self.assertGreater(sum(colours.values()), 4)
        black = self.shot.count((x0, y0, 1920, 300), lambda r, g, b: r == g == b == 0)
        self.assertGreater(black, 0.95 * 1920 * 300)

    def test_ship_sits_centred_on_the_bottom_edge(self):
        ship = sprite("SHIP")
        found = self.shot.find(ship) or self.server.screenshot().find(ship)
        self.assertEqual(found, [self.layout.screen(*self.layout.ship)])

    def test_fifteen_invaders_in_their_rows(self):
        invader = sprite("INVADER")
        # A screenshot taken while a frame is being copied may show an invader half moved.
        found = self.shot.find(invader)
        for _ in range(3):
            if len(found) == 15:
                break
            found = self.server.screenshot().find(invader)
        self.assertEqual(len(found), 15, found)
        rows = self.layout.rows
        by_row = {i: [] for i in range(5)}
        for x, y in found:
            # An invader belongs to the lowest row laid out above it, and sits a whole number
            # of 155-twip drops below that row's first place (to the pixel).
            y_twips = (y - self.geometry["y"]) * TWIPS
            row = max(i for i in range(5) if rows[i][0] <= y_twips + TWIPS)
            drop = (y_twips - rows[row][0]) % 155
            self.assertTrue(drop <= TWIPS or drop >= 155 - TWIPS, (x, y, row))
            by_row[row].append(x)
        # The lowest rows have not dropped far yet: they are found in top-to-bottom order
        # with 1, 2, 3, 4 and 5 invaders.
        self.assertEqual([len(by_row[i]) for i in range(5)], [1, 2, 3, 4, 5], by_row)
        # A row moves as one: its invaders keep the spacing they were laid out with.
        for i in range(1, 5):
            xs = sorted(by_row[i])
            laid = sorted(pixel_of(x) for x in rows[i][1])
            gaps = [b - a for a, b in zip(xs, xs[1:])]
            laid_gaps = [b - a for a, b in zip(laid, laid[1:])]
            for gap, laid_gap in zip(gaps, laid_gaps):
                self.assertLessEqual(abs(gap - laid_gap), 1, (i, xs, laid))

    def test_script_echo_fills_the_text_box(self):
        px, py, _, ph = self.layout.panel_rect()
        bx, by, bw, bh = ECHO_BOX
        box = (px + bx + 3, py + by + 3, bw - 6, min(bh, ph - by) - 6)

        def dark_pixels():
            return self.server.screenshot().count(box, is_dark)
        self.assertTrue(wait_for(lambda: dark_pixels() > 30, 5), "no echo in the text box")


class EchoBoxOnTheWindow(unittest.TestCase):
    """On X11 the echo box goes straight onto the window, as the playfield does, not through
    Qt's repaint: what shows must be what Qt paints, pixel for pixel."""

    def panel_once_full(self, env):
        with Session(script="fire\n", start=False) as session:
            run_env = pulse.no_server_env(os.path.join(session.folder.path, "no-pulse"))
            run_env.update(env)
            session.demo = Demo(session.server, session.folder, run_env)
            session.demo.wait_window()
            x, y, w, h = Layout(session.demo.geometry()).panel_rect()

            # The script echoes its keyword every other tick: the box is full once the panel's
            # picture stays the same over several ticks.
            def full_panel():
                rows = [session.server.screenshot().row(r, x, x + w) for r in range(y, y + h)]
                self.assertTrue(wait_for_pictures(session.server, 5))
                again = [session.server.screenshot().row(r, x, x + w) for r in range(y, y + h)]
                return rows if rows == again else None
            rows = wait_for(full_panel, 30)
            self.assertTrue(rows, "the echo box never stood still")
            return rows

    def test_shows_what_qt_paints(self):
        direct = self.panel_once_full({})
        qt = self.panel_once_full({"SHMUP_PRESENTER": "qt"})
        self.assertEqual([i for i, (a, b) in enumerate(zip(direct, qt)) if a != b], [],
                         "rows of the panel that differ")


class EmptyScript(unittest.TestCase):
    """An empty script echoes nothing, and nothing but the formation and the stars moves."""

    def test_nothing_is_echoed(self):
        with Session(script="") as session:
            session.demo.wait_window()
            layout = Layout(session.demo.geometry())
            px, py, _, ph = layout.panel_rect()
            bx, by, bw, bh = ECHO_BOX
            box = (px + bx + 3, py + by + 3, bw - 6, min(bh, ph - by) - 6)
            for _ in range(3):
                shot = session.server.screenshot()
                self.assertEqual(shot.count(box, is_dark), 0)
                ship = shot.find(sprite("SHIP")) or session.server.screenshot().find(sprite("SHIP"))
                self.assertEqual(ship, [layout.screen(*layout.ship)])
            self.assertTrue(session.demo.running())



class Destruction(unittest.TestCase):
    """The formation reaching the ship: six pictures of the blast, each on the screen for a
    moment, then a fresh level. A small screen makes the formation arrive within seconds."""

    def test_ship_blows_up_in_six_pictures_and_the_level_restarts(self):
        with Session(script=QUIET_SCRIPT, screen=(1024, 600)) as session:
            session.demo.wait_window()
            layout = Layout(session.demo.geometry())
            x, y = layout.screen(layout.ship[0] + 600, layout.ship[1])
            pictures = [sprite(f"KABOOM{i}") for i in range(1, 7)]
            region = (x - 2, y - 2, 5, 5)
            # The pictures hang over the bottom of the drawing area, which cuts them off.
            rows = session.demo.geometry()["CH"] // 15 - pixel_of(layout.ship[1])
            seen = set()

            def look():
                shot = session.server.screenshot()
                for i, picture in enumerate(pictures):
                    if i not in seen and shot.find(picture, region=region, rows=rows) == [(x, y)]:
                        seen.add(i)
                        session.keep(shot, f"destruction-{i + 1}")
                return len(seen) == 6
            self.assertTrue(wait_for(look, 60, step=0), f"pictures seen: {sorted(i + 1 for i in seen)}")
            # The new level: the whole formation back at the top, the ship in the middle.
            ship = layout.screen(*layout.ship)

            def new_level():
                shot = session.server.screenshot()
                return len(shot.find(sprite("INVADER"))) == 15 and shot.find(sprite("SHIP")) == [ship]
            self.assertTrue(wait_for(new_level, 5))


if __name__ == "__main__":
    unittest.main()
