"""The link order of shared objects by the lookups each serves (tools/loadorder)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tools', 'loadorder'))
import loadorder  # noqa: E402


def bound(objects, definitions, wanted):
    """Each lookup's defining object in the given order: the first that defines the symbol."""
    result = {}
    for i, syms in enumerate(wanted):
        for sym in syms:
            for o in objects:
                if sym in definitions[o]:
                    result[(i, sym)] = o
                    break
    return result


class OrderTest(unittest.TestCase):
    # name, objects in load order, fixed, {object: symbols defined}, [symbols each object looks up],
    # expected order
    CASES = [
        ('the fixed objects stay ahead, in their order',
         ['r1', 'r2', 'big', 'small'], 2, {'r1': set(), 'r2': {'s'}, 'big': {'b1', 'b2'}, 'small': {'m'}},
         [[], [], ['b1', 'b2', 'm'], ['m', 'b1', 'b2', 'b1']], ['r1', 'r2', 'big', 'small']),
        ('a symbol two objects define keeps its object, though the other serves more',
         ['first', 'second'], 0, {'first': {'shared'}, 'second': {'shared', 'own1', 'own2', 'own3'}},
         [['shared'], ['own1', 'own2', 'own3', 'shared']], ['first', 'second']),
        ('the kept pair lets an unrelated object pass both',
         ['p', 'q', 'voice'], 0, {'p': {'t'}, 'q': {'t', 'u', 'u2'}, 'voice': {'v1', 'v2', 'v3', 'v4'}},
         [[], ['u', 'u2', 't'], ['v1', 'v2', 'v3', 'v4']], ['voice', 'p', 'q']),
        ('a symbol defined twice but never looked up leaves both free',
         ['lo', 'hi'], 0, {'lo': {'dup'}, 'hi': {'dup', 'h1', 'h2'}},
         [[], ['h1', 'h2']], ['hi', 'lo']),
        ('no lookups: the load order',
         ['a', 'b', 'c'], 0, {'a': set(), 'b': set(), 'c': set()}, [[], [], []], ['a', 'b', 'c']),
    ]

    def test_cases(self):
        for name, objects, fixed, defs, wanted, expected in self.CASES:
            with self.subTest(name):
                got = loadorder.order(objects, fixed, [defs[o] for o in objects], wanted)
                self.assertEqual(got, expected)
                # Every lookup binds where it bound in the load order.
                self.assertEqual(bound(got, defs, wanted), bound(objects, defs, wanted))
                self.assertEqual(got[:fixed], objects[:fixed])

    def test_most_served_first(self):
        objects = ['a', 'b', 'c']
        defs = {'a': {'x'}, 'b': {'y'}, 'c': {'z', 'z2'}}
        got = loadorder.order(objects, 0, [defs[o] for o in objects], [[], ['x'], ['z', 'z2', 'y']])
        self.assertEqual(got, ['c', 'a', 'b'])


class LookupsTest(unittest.TestCase):
    def test_runs_of_one_symbol_are_one_lookup_and_relative_ones_none(self):
        text = '\n'.join([
            'DYNAMIC RELOCATION RECORDS',
            'OFFSET           TYPE              VALUE',
            '0000000000001000 R_X86_64_RELATIVE  *ABS*+0x0000000000001190',
            '0000000000001008 R_X86_64_64       voice_table',
            '0000000000001010 R_X86_64_64       voice_table+0x0000000000000008',
            '0000000000001018 R_X86_64_GLOB_DAT  malloc@GLIBC_2.2.5',
            '0000000000001020 R_X86_64_64       voice_table',
        ])
        original = loadorder.run
        loadorder.run = lambda cmd: text
        try:
            self.assertEqual(loadorder.lookups('objdump', 'x.so'), ['voice_table', 'malloc', 'voice_table'])
        finally:
            loadorder.run = original


if __name__ == '__main__':
    unittest.main()
