"""Drives the real tallyscope window through the accessibility tree.

Used by the desktop tests: starts the simulated register on loopback, starts
the program, connects it, and finds controls by role and accessible name as a
screen reader would. session.sh runs each test with its own folder first on
the module path, so a test starts with `import desktop`:

    def test(s):
        target = s.start_connected()
        ...

    desktop.run(test)"""
import argparse
import os
import socket
import subprocess
import sys
import time

import pyatspi


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"nothing listens on 127.0.0.1:{port}")


def eventually(what, fn, timeout=20.0):
    """Calls fn until it returns something truthy; fails naming `what`."""
    end = time.time() + timeout
    last = None
    while time.time() < end:
        try:
            last = fn()
            if last:
                return last
        except Exception as e:  # the tree changes under us while the window updates
            last = e
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


def walk(node, depth=0):
    yield node, depth
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from walk(child, depth + 1)


def dump(root):
    for node, depth in walk(root):
        try:
            print("  " * depth + f"[{node.getRoleName()}] {node.name!r}", file=sys.stderr)
        except Exception:
            pass


class Session:
    def __init__(self):
        p = argparse.ArgumentParser()
        p.add_argument("--app", required=True)
        p.add_argument("--sim", required=True)
        p.add_argument("--work", required=True)
        self.args = p.parse_args()
        self.work = self.args.work
        self.procs = []
        self.root = None

    # --- processes -------------------------------------------------------
    def start_sim(self, *extra, name=None):
        """A simulated register (and its OFD) on free loopback ports, its state in
        register.json, or NAME.json when there are several; returns its target."""
        self.port = free_port()
        self.ofd_port = free_port()
        self.state = os.path.join(self.work, f"{name or 'register'}.json")
        log = os.path.join(self.work, f"sim-{name}.log" if name else "sim.log")
        cmd = [self.args.sim, "--listen", f"127.0.0.1:{self.port}",
               "--ofd", f"127.0.0.1:{self.ofd_port}", "--state", self.state, *extra]
        self.procs.append(subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=open(log, "w")))
        wait_port(self.port)
        return f"127.0.0.1:{self.port}"

    def start_app(self, *extra):
        log = open(os.path.join(self.work, "app.log"), "w")
        self.app = subprocess.Popen([self.args.app, *extra], stdout=log, stderr=log)
        self.procs.append(self.app)
        self.root = eventually("the tallyscope window on the accessibility bus", self._find_app, 30)
        return self.root

    def _find_app(self):
        if self.app.poll() is not None:
            raise SystemExit(f"tallyscope exited with {self.app.returncode}; see app.log:\n"
                             + open(os.path.join(self.work, "app.log")).read())
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name and "tallyscope" in a.name.lower():
                return a
        return None

    def connect(self, target):
        """Types the target into the connection bar and connects."""
        self.type_into("Устройство", target)
        self.press("push button", "Подключить")
        self.find("push button", "Отключить")

    def disconnect(self):
        self.press("push button", "Отключить")
        self.find("push button", "Подключить")

    def start_connected(self, *sim_extra):
        """One simulated register, the program, connected to it: the start of
        most tests. Returns the register's target."""
        target = self.start_sim(*sim_extra)
        self.start_app()
        self.connect(target)
        return target

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    # --- the tree ----------------------------------------------------------
    def find_all(self, role=None, name=None, root=None, showing=True):
        found = []
        for node, _ in walk(root or self.root):
            try:
                if role is not None and node.getRoleName() != role:
                    continue
                if name is not None and node.name != name:
                    continue
                if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                found.append(node)
            except Exception:
                continue
        return found

    def find(self, role, name, root=None, timeout=20.0):
        return eventually(f"[{role}] {name!r}",
                          lambda: (self.find_all(role, name, root) or [None])[0], timeout)

    def press(self, role, name, root=None):
        node = self.find(role, name, root)
        eventually(f"[{role}] {name!r} enabled",
                   lambda: node.getState().contains(pyatspi.STATE_ENABLED))
        node.queryAction().doAction(0)
        return node

    def type_into(self, name, text, root=None):
        node = self.find("text", name, root)
        node.queryEditableText().setTextContents(text)
        return node

    @staticmethod
    def text_of(node):
        try:
            t = node.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return node.name

    def select_tab(self, name):
        self.press("page tab", name)

    def dialog(self, title_part=None, timeout=20.0):
        """The newest dialog or alert window of the program."""
        def look():
            for node, _ in walk(self.root):
                try:
                    role = node.getRoleName()
                    if role in ("dialog", "alert") and node.getState().contains(pyatspi.STATE_SHOWING):
                        if title_part is None or title_part in (node.name or ""):
                            return node
                except Exception:
                    continue
            return None
        return eventually(f"a dialog {title_part or ''}", look, timeout)

    def dialog_text(self, dlg):
        parts = []
        for node, _ in walk(dlg):
            try:
                role = node.getRoleName()
                if role == "text":
                    parts.append(self.text_of(node))
                elif role in ("label", "static") and node.name:
                    parts.append(node.name)
            except Exception:
                continue
        return "\n".join(parts)


def run(test):
    s = Session()
    try:
        test(s)
    except BaseException:
        if s.root is not None:
            print("--- the window's accessibility tree ---", file=sys.stderr)
            dump(s.root)
        print("--- app.log ---", file=sys.stderr)
        try:
            print(open(os.path.join(s.work, "app.log")).read()[-4000:], file=sys.stderr)
        except OSError:
            pass
        raise
    finally:
        s.close()
