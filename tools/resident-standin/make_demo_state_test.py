#!/usr/bin/env python3
"""The demo state's generator finds each way the demo could contradict itself, and the state it writes has none."""
import copy
import importlib.util
import pathlib
import unittest

here = pathlib.Path(__file__).resolve().parent
spec = importlib.util.spec_from_file_location("make_demo_state", here / "make-demo-state.py")
demo = importlib.util.module_from_spec(spec)
spec.loader.exec_module(demo)


def source(state, source_id):
    return next(each for each in state["data"]["GetComputeV3"]["sources"] if each["source_id"] == source_id)


def first_session(state):
    return state["data"]["ListSessions"]["items"][0]


# Each contradiction planted in the demo, and words of the problem the generator names for it.
planted = [
    ("a plan routes to a model no source serves",
     lambda state: state["catalog"]["plans"][0]["desired"]["strategy"]["candidates"].__setitem__(0, {"binding_id": "atlas"}),
     "which no source serves"),
    ("the editor offers a model of another world",
     lambda state: state["data"]["GetPlanEditorOptions"]["candidates"].append(
         dict(state["data"]["GetPlanEditorOptions"]["candidates"][0], binding_id="breeze", display_name="Breeze 2")),
     "offers 'Breeze 2'"),
    ("Try a model names a model otherwise than Sources",
     lambda state: state["data"]["GetTrialSetupSnapshotV1"]["options"]["candidates"][0].update(display_name="Atlas 7"),
     "Try a model calls"),
    ("a model of a turned-off source is offered",
     lambda state: source(state, "src-local")["models"][0]["presentation"].update(availability="available")
     or state["data"]["GetPlanEditorOptions"]["candidates"].append(
         demo.plan_candidate(source(state, "src-local"), source(state, "src-local")["models"][0])),
     "its source is disabled"),
    ("Try a model lists other sources",
     lambda state: state["data"]["GetTrialSetupSnapshotV1"]["management"]["sources"][0].update(display_name="Atlas Cloud"),
     "other sources than Sources"),
    ("Codex's image limit names a plan's model that takes images",
     lambda state: source(state, "src-alpha")["models"][0]["capabilities"]["vision"].update(value=True),
     "Codex's limit image_input"),
    ("a rating of a model no source serves",
     lambda state: state["data"]["ShowModel.ratings"]["result"]["items"][0]["rating"].update(requested_model="orion-1"),
     "rate orion-1"),
    ("a session on a plan its agent does not route through",
     lambda state: first_session(state).update(agent_id="agent_codex_desktop", plan_id="plan-saver"),
     "does not route through"),
    ("a session on a model its plan does not route to",
     lambda state: first_session(state).update(native_model="brook-2"),
     "not a model of"),
    ("the decision services call a source turned on while Sources has it off",
     lambda state: state["data"]["ListDecisionConnectionSourcesV1"]["sources"][1].update(state="ready"),
     "calls source src-local ready"),
    ("the editor's revision is not the service's",
     lambda state: state["data"]["GetPlanEditorOptions"]["revisions"].update(target=7),
     "is of revision 7"),
    ("a live check calls a plan its agent does not route through",
     lambda state: state["agent_status"]["ctx-codex"]["live_check_targets"][0]["client_model_ids"].append("saver"),
     "calls saver"),
]


class DemoStory(unittest.TestCase):
    def test_the_written_state_tells_one_story(self):
        self.assertEqual(demo.story_problems(demo.state), [])

    def test_each_contradiction_is_found(self):
        for name, plant, words in planted:
            with self.subTest(name):
                state = copy.deepcopy(demo.state)
                plant(state)
                problems = demo.story_problems(state)
                self.assertTrue(any(words in problem for problem in problems), problems)


if __name__ == "__main__":
    unittest.main()
