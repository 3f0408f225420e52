"""Real key presses and clicks: steering, firing, and keys reaching the game whatever has the focus."""

import unittest

from harness import (ECHO_BOX, Layout, NOSE_OFFSET, QUIET_SCRIPT, SHIP_LEFT_BOUND, Session,
                     fire_until_hits, sprite, wait_for, wait_for_pictures)

BEAM_COLOURS = {(255, 255, 255), (0, 0, 255)}
# Two star dots crossing a beam column at once.
STAR_PIXELS = 4


def ship_x(session, layout, ship):
    """Where the ship is, in screen pixels, on a fresh screenshot. A screenshot taken while
    a frame is being copied to the screen may show the ship half moved: then another one."""
    _, y = layout.screen(*layout.ship)
    for _ in range(3):
        found = session.server.screenshot().find(ship, region=(-ship.width, y - 2, 1920 + ship.width, 5))
        if len(found) == 1:
            return found[0][0]
    return None


def beam_columns(shot, x, top, bottom):
    """The columns near x that a beam colour fills from bottom up to top. Stars fall behind
    the beam and are drawn after it on the same tick, so a dot or two of a star (2 pixels
    high each) may stand in a beam column: those few pixels are let through."""
    columns = []
    for cx in range(x - 4, x + 5):
        colour = shot.pixel(cx, bottom)
        if colour not in BEAM_COLOURS:
            colour = shot.pixel(cx, top)
        others = sum(shot.pixel(cx, y) != colour for y in range(top, bottom + 1))
        if colour in BEAM_COLOURS and others <= STAR_PIXELS:
            columns.append(cx)
    return columns


class Steering(unittest.TestCase):
    def setUp(self):
        self.session = Session(script=QUIET_SCRIPT)
        # Ended even when the rest of the set-up fails, which skips tearDown.
        self.addCleanup(self.session.close)
        self.session.demo.wait_window()
        self.layout = Layout(self.session.demo.geometry())
        self.ship = sprite("SHIP")
        self.centre = self.layout.screen(*self.layout.ship)[0]

    def test_left_arrow_keeps_the_ship_going_left_to_its_bound(self):
        self.assertEqual(ship_x(self.session, self.layout, self.ship), self.centre)
        self.session.server.key("Left")
        # One press, released at once: the ship goes on moving on every later screenshot ...
        seen = [ship_x(self.session, self.layout, self.ship) for _ in range(3)]
        bound = self.layout.screen(SHIP_LEFT_BOUND, 0)[0]
        self.assertLess(seen[0], self.centre, seen)
        for before, after in zip(seen, seen[1:]):
            self.assertTrue(after < before or after == bound, seen)
        # ... until it rests at the left bound, where it stays.
        self.assertTrue(wait_for(lambda: ship_x(self.session, self.layout, self.ship) == bound, 5))
        self.assertTrue(wait_for_pictures(self.session.server, 5))
        self.assertEqual(ship_x(self.session, self.layout, self.ship), bound)
        # Any other key stops it; the right arrow sends it back.
        self.session.server.key("Right")
        self.assertTrue(wait_for(lambda: (ship_x(self.session, self.layout, self.ship) or 0) > bound + 100, 3))
        self.session.server.key("a")
        stopped = wait_for(self.ship_standing, 10)
        self.assertTrue(stopped, "the ship did not stop")
        self.assertTrue(wait_for_pictures(self.session.server, 5))
        self.assertEqual(ship_x(self.session, self.layout, self.ship), stopped)

    def ship_standing(self):
        """Where the ship is, if it stays there while the game draws two more pictures."""
        here = ship_x(self.session, self.layout, self.ship)
        wait_for_pictures(self.session.server, 2)
        return here if here is not None and ship_x(self.session, self.layout, self.ship) == here else None

    def test_keys_reach_the_game_whichever_control_has_the_focus(self):
        px, py, _, _ = self.layout.panel_rect()
        bx, by, bw, _ = ECHO_BOX
        # A click in the text box gives it the focus; typing into it does nothing to it, and
        # the arrows still steer.
        self.session.server.click(px + bx + bw // 2, py + by + 30)
        self.session.server.key("Left")
        self.assertTrue(wait_for(lambda: (ship_x(self.session, self.layout, self.ship) or 1e9) < self.centre - 100, 3))
        # Tab from the text box goes round to the panel, then to EXIT; the right arrow still
        # reaches the game.
        self.session.server.key("Tab", "Tab", "Right")
        here = ship_x(self.session, self.layout, self.ship)
        self.assertTrue(wait_for(lambda: (ship_x(self.session, self.layout, self.ship) or 0) > here + 100, 3))
        self.assertTrue(self.session.demo.running())


class Firing(unittest.TestCase):
    def test_space_draws_a_beam_and_held_space_fires_again(self):
        with Session(script=QUIET_SCRIPT) as session:
            session.demo.wait_window()
            layout = Layout(session.demo.geometry())
            ship_left, ship_top = layout.screen(*layout.ship)
            nose = layout.screen(layout.ship[0] + NOSE_OFFSET, 0)[0]
            beams = []

            def look_for_a_beam(shot):
                columns = beam_columns(shot, nose, ship_top - 40, ship_top - 2)
                if columns:
                    beams.append(columns)
                    session.keep(shot, "beam")
                return beams
            before, after = fire_until_hits(session.server, watch=look_for_a_beam)
            self.assertTrue(beams, "no beam seen while space was held")
            # Two pixels wide, at the ship's nose.
            for columns in beams:
                self.assertEqual(len(columns), 2, columns)
                self.assertLessEqual(abs(columns[0] + 1 - nose), 1, (columns, nose))
            # Held down, the key repeats and every repeat fires when the laser is free: more
            # than one invader has gone.
            self.assertLessEqual(after, before - 2, (before, after))


if __name__ == "__main__":
    unittest.main()
