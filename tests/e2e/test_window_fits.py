"""The window fits the screen at scale 2, frame and all: maximised and un-maximised its frame
lies within the screen's available area, the ship stands whole on the bottom edge and the
panel is whole; on a 1920 x 1080 screen, where the smallest size the game asks for is as tall
as the screen, and on a 1280 x 720 one, where it is larger than the screen.

On the small screen the drawing area is too short for the formation to keep off the ship:
laid out, the lowest row already touches it and it blows up at once, every level. There the
window and its drawing area are checked to lie on the screen, not the ship's picture."""

import os
import unittest

from harness import PANEL_W, QUIET_SCRIPT, TWIPS, Demo, Session, pulse, sprite, wait_for
from test_wayland import Doubled

SCALE = 2


class FitsAtScaleTwo(unittest.TestCase):
    def test_maximised_and_normal_windows_lie_within_the_screen(self):
        ship = Doubled(sprite("SHIP"))
        for screen, ship_shown in (((1920, 1080), True), ((1280, 720), False)):
            with self.subTest(screen=screen), \
                    Session(script=QUIET_SCRIPT, screen=screen, start=False) as session:
                server = session.server
                env = pulse.no_server_env(os.path.join(session.folder.path, "no-pulse"))
                env["QT_SCALE_FACTOR"] = str(SCALE)
                demo = session.demo = Demo(server, session.folder, env)
                window = demo.wait_window()
                area = tuple(int(v) for v in
                             server.run(["xprop", "-root", "_NET_WORKAREA"]).split("=")[1].split(",")[:4])

                def framed():
                    """The window with its frame, and the client's own place, on the screen."""
                    info = server.window_info(window)
                    left, right, top, bottom = server.frame_extents(window)
                    return ((info["x"] - left, info["y"] - top, info["width"] + left + right,
                             info["height"] + top + bottom), info)

                def inside(rect):
                    x, y, w, h = rect
                    return (x >= area[0] and y >= area[1] and x + w <= area[0] + area[2]
                            and y + h <= area[1] + area[3])

                def ship_whole(info):
                    """The ship, every pixel of it, on the bottom edge of the drawing area."""
                    bottom = info["y"] + info["height"] - ship.height
                    region = (info["x"] - ship.width, bottom - 2, info["width"] + ship.width, 5)
                    return len(server.screenshot().find(ship, region=region)) == 1

                def fits():
                    rect, info = framed()
                    return inside(rect) and (not ship_shown or ship_whole(info))

                for state in ("maximised", "normal"):
                    if state == "normal":
                        server.run(["wmctrl", "-i", "-r", str(window), "-b",
                                    "remove,maximized_vert,maximized_horz"])
                        self.assertTrue(wait_for(lambda: "MAXIMIZED" not in
                                                 server.property(window, "_NET_WM_STATE"), 5))
                    settled = wait_for(fits, 8)
                    rect, info = framed()
                    shot = server.screenshot()
                    session.keep(shot, f"fits-{screen[0]}x{screen[1]}-{state}")
                    self.assertTrue(inside(rect), f"{state}: the window with its frame {rect} "
                                                  f"overflows the available area {area}")
                    self.assertTrue(inside((info["x"], info["y"], info["width"], info["height"])))
                    self.assertTrue(settled, f"{state}: the ship is not whole on the bottom edge "
                                             f"of the window at {info}")
                    # The panel is as wide as it is, centred in the drawing area: whole when
                    # the drawing area is as wide.
                    self.assertGreaterEqual(info["width"], SCALE * PANEL_W / TWIPS, state)
                self.assertTrue(demo.running(), demo.stderr())


if __name__ == "__main__":
    unittest.main()
