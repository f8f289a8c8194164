"""Checks that print one line each, ok or FAIL, and count the failures: the f3d and Blender tests
report with them."""


class Checks:
    def __init__(self):
        self.failures = 0

    def __call__(self, condition, message):
        print(("ok   " if condition else "FAIL ") + message, flush=True)
        if not condition:
            self.failures += 1
