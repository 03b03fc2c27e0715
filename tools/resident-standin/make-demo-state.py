#!/usr/bin/env python3
"""Writes demo-state.json: a stand-in state under which every page of the desktop has content.

The replies come from the reply data files in fixtures/ (the feed, decision services, the agents); what the
fixtures do not hold, or hold only as test values (plans with their routes, sources with figures a user
would meet, recorded sessions with what was said in them, the model directory, agent settings facets), is
made here. The state follows changes: what the user adds, renames, chooses or deletes is what later reads
show. Each plan's route digest is the stand-in's own: it takes it from the plan's route when it loads the
state. Run it again after a fixture changes: python3 tools/resident-standin/make-demo-state.py
"""
import datetime
import json
import pathlib
import sys

here = pathlib.Path(__file__).resolve().parent
fixtures = here / "fixtures"


def fixture(name):
    return json.loads((fixtures / f"{name}.json").read_text(encoding="utf-8"))


def digest(seed):
    return "sha256:" + (seed * 64)[:64]


def plan_route(plan_id, alias, name, maximum_attempts):
    """The stored plan the plan compiles to; the stand-in derives the plan's route digests from it."""
    route = json.loads(json.dumps(fixture("PreviewAgentPlanChange.content")["plan_version"]["compiled"]))
    route["identity"].update(agent_plan_id=plan_id, model_alias=alias, display_name=name)
    route["limits"]["maximum_attempts"] = maximum_attempts
    return route


def plan_authoring(name, purpose, binding):
    return {
        "schema": "norvane.plan-authoring/v2",
        "display_name": name,
        "purpose": purpose,
        "mode": "fixed_model",
        "requirements": {"tool": False, "vision": False, "streaming": False,
                         "minimum_context_tokens": 0, "minimum_output_tokens": 0},
        "limits": {"maximum_attempts": 3, "request_timeout_ms": 60000, "attempt_timeout_ms": 30000},
        "strategy": {"mode": "custom", "candidates": [{"binding_id": binding}]},
        "delegation_enabled": False,
    }


def plan(plan_id, alias, name, purpose, binding, seed, revision):
    return {
        "protocol_advice": {"supported": [], "native": []},
        "agent_plan_id": plan_id,
        "desired": plan_authoring(name, purpose, binding),
        "head": {
            "reference": {"workspace_id": "personal/default", "plan_id": plan_id,
                          "content_revision": revision, "content_digest": digest(seed)},
            "head_revision": revision,
            "model_alias": alias,
            "status": "enabled",
        },
        # Placeholders: the stand-in replaces both route digests with those of the plan's route at load.
        "editable_route_digest": digest(seed),
        "agent_plan_revision": revision,
        "model_alias": alias,
        "materialized_route_digest": digest(seed),
        "publication": {"revision": revision, "digest": digest(seed)},
        "execution": "ready",
        "revisions": {"target": revision},
    }


agents_seen = ["agent_claude_default", "agent_codex_desktop", "agent_codex_default", "agent_opencode_default"]
# Each title with what its session's requests said: the user's ask and the agent's answer.
conversations = [
    ("Fix the flaky parser test", "The parser test fails one run in ten.", "It read past the buffer's end; fixed."),
    ("Review the release notes", "Check the release notes for mistakes.", "Two version numbers were wrong; corrected."),
    ("Add a retry to the uploader", "Uploads fail when the network drops.", "Added three retries with a back-off."),
    ("Explain the routing table", "How does a request pick its model?", "By the plan: economy models first."),
    ("Speed up the import", "The import takes two minutes.", "It now reads the file once: 14 seconds."),
    ("Rename the settings keys", "Use whole words in the settings keys.", "Renamed nine keys and their readers."),
    ("Write tests for the cache", "The cache has no tests.", "Added tests for expiry and eviction."),
    ("Find the memory leak", "Memory grows by 5 MB an hour.", "A listener was never removed; fixed."),
    ("Translate the error texts", "Translate the error texts to Chinese.", "All 48 texts are translated."),
    ("Tidy the build scripts", "The build scripts repeat themselves.", "One shared script now serves all three."),
]
titles = [title for title, _, _ in conversations]
# The model each plan routes to (its one candidate's), and the plans each agent's settings route through:
# Codex and Codex desktop only Main, Claude Code Main and, for its small model, Saver, OpenCode both.
plan_models = {"plan-main": "alpha-large-2", "plan-saver": "alpha-mini"}
aliases = {"plan-main": "main", "plan-saver": "saver"}
agent_plans = {"agent_codex_default": ["plan-main"], "agent_codex_desktop": ["plan-main"],
               "agent_claude_default": ["plan-main", "plan-saver"], "agent_opencode_default": ["plan-main", "plan-saver"]}


def session_plan(agent_id, index):
    plans = agent_plans[agent_id]
    return plans[(index // len(agents_seen)) % len(plans)]


day = 86_400_000
now = 1_765_900_000_000
sessions = []
session_turns = {}
for index in range(40):
    # The latest session ended a little before the demo's "now".
    started = now - 900_000 - index * (day // 6)
    sessions.append({
        "session_id": f"sess-{index + 1:03d}",
        "title": titles[index % len(titles)],
        "agent_id": agents_seen[index % len(agents_seen)],
        "plan_id": session_plan(agents_seen[index % len(agents_seen)], index),
        "native_model": plan_models[session_plan(agents_seen[index % len(agents_seen)], index)],
        "started_at_ms": started,
        "last_activity_ms": started + 600_000,
        "request_count": 3 + index % 7,
        "model_switches": index % 3,
        "estimated_cost": {"amount": f"{0.05 + index * 0.013:.2f}", "currency": "USD"},
    })
    _, asked, answered = conversations[index % len(conversations)]
    session_turns[f"sess-{index + 1:03d}"] = [{"role": "user", "text": asked}, {"role": "assistant", "text": answered}]

# The sources, from the listing's reply file with the test values a user would never meet made plain.
compute = fixture("ListComputeV3")
office_model = {
    "model_ref": "model/office-coder", "binding_id": "binding-9", "revision": 1, "upstream_model_id": "office-coder",
    "display_name": "Office Coder", "membership": "user_declared",
    "capabilities": {name: {"value": value, "basis": "user_declared"} for name, value in
                     (("tool", True), ("vision", False), ("streaming", True), ("context_tokens", 64000),
                      ("max_output_tokens", 8000))} | {"native_reasoning": {"basis": "unknown"}},
    "presentation": {"billing_class": "paid", "availability": "available", "evaluated_at_ms": now},
}
for source in compute["sources"]:
    if source["source_id"] == "src-local":
        # A turned-off source can be turned on again, renamed or deleted; turned on, its one model and key
        # serve.
        source.update(revision=3, display_name="Office gateway", actions=["enable", "rename", "delete"],
                      models=[office_model], ready_model_count=0,
                      keys=[{"key_id": "key-9", "generation": 0, "fingerprint_hint": "…4d21", "ordinal": 0, "enabled": True,
                             "model_statuses": [{"binding_id": "binding-9", "availability": "available"}]}])
key_masks = [fixture("GetComputeKeyMasksV1"),
             {"source_id": "src-local", "source_revision": 3, "keys": [{"key_id": "key-9", "generation": 0, "masked_key": "ofc-…4d21"}]}]

# The model directory: a few families, so that a search narrows it.
directory_models = [
    ("atlas-7", "Atlas 7", "atlas-labs", 200_000), ("atlas-7-mini", "Atlas 7 Mini", "atlas-labs", 128_000),
    ("brook-2", "Brook 2", "brook-ai", 64_000), ("alpha-mini", "Alpha Mini", "alpha", 200_000),
    ("breeze-2", "Breeze 2", "breeze", 32_000), ("orion-1", "Orion 1", "orion-research", 1_000_000),
    ("orion-1-flash", "Orion 1 Flash", "orion-research", 1_000_000), ("alpha-large-2", "Alpha Large", "alpha", 200_000),
]
directory = fixture("ListModelMetadata")
directory.update(
    records=[{"kind": "model_metadata", "key": key, "origin": "website_cache", "qualification": "qualified",
              "value": {"display_name": name, "publisher": publisher, "context_tokens": context}}
             for key, name, publisher, context in directory_models],
    total=len(directory_models), next_cursor=None, complete=True)

# The seven agents, each in a context of its own; four are set up with a plan, three are not.
full_status = fixture("GetAgentConnectionStatus")
full_status.pop("effective", None)
scanned_desktop = next(entry for entry in fixture("ScanAgents")["agents"] if entry["agent_id"] == "agent_codex_desktop")
agent_rows = [
    # agent id, context, surface, version, the selection when set up
    ("agent_codex_default", "ctx-codex-cli", "codex_cli", "0.98.0", "codex"),
    ("agent_codex_desktop", "ctx-codex", "codex_desktop", "26.1.0", "codex"),
    ("agent_claude_default", "ctx-claude", "claude_cli", "2.1.0", "claude"),
    ("agent_opencode_default", "ctx-opencode", "opencode_cli", "1.4.2", "opencode"),
    ("agent_qoder_default", "ctx-qoder", "qoder_cli", "0.9.1", None),
    ("agent_pi_default", "ctx-pi", "pi_cli", "0.30.0", None),
    ("agent_dsh_default", "ctx-dsh", "dsh_cli", "1.2.0", None),
]


def selection(kind, surface, plan_id="plan-main"):
    if kind == "codex":
        return {"mode": "codex_default", "native_model_mode": "norvane_only", "fixed_models": [],
                "allowed_plan_ids": [plan_id], "default_selection": {"kind": "plan", "plan_id": plan_id}}
    if kind == "claude":
        main = {"kind": "plan", "plan_id": plan_id}
        return {"mode": "claude_launcher", "surfaces": [surface], "fixed_models": [],
                "preset_mappings": {"opus": main, "sonnet": main, "haiku": {"kind": "plan", "plan_id": "plan-saver"}}}
    return {"mode": "opencode_additional", "allowed_plan_ids": sorted({plan_id, "plan-saver"})}


# What each set-up agent had before the demo's own last change, which its restore points take back to: the
# models on the Saver plan, and work handed to others only when asked.
restore_points = {}


agents = []
statuses = {}
for number, (agent_id, context, surface, version, kind) in enumerate(agent_rows):
    configured = kind is not None
    entry = {"agent_id": agent_id, "version": version,
             "configuration_state": "configured" if configured else "not_configured",
             "available_surfaces": [surface], "context_id": context}
    if agent_id == "agent_codex_desktop":
        entry["codex_desktop"] = scanned_desktop["codex_desktop"]
    agents.append(entry)
    status = json.loads(json.dumps(full_status))
    status.update(context_id=context, state="configured" if configured else "not_configured",
                  operation_id=f"op-{20 + number}" if configured else None,
                  operation_state="succeeded" if configured else None,
                  restore_point_ref=f"rp-{20 + number}" if configured else None,
                  applied_revision=10 + number if configured else None,
                  surface_results=[{"surface": surface, "applied_revision": 10 + number if configured else 0,
                                    "state": "passed" if configured else "not_verified", "reason_code": None}],
                  model_verified=configured)
    if configured:
        status["current_selection"] = selection(kind, surface)
        status["collaboration"]["restore_point_ref"] = f"rp-{30 + number}"
        restore_points[f"rp-{20 + number}"] = {"context_id": context, "facet": "model",
                                              "selection": selection(kind, surface, "plan-saver"),
                                              "state": "configured"}
        restore_points[f"rp-{30 + number}"] = {"context_id": context, "facet": "collaboration",
                                              "selection": {"trigger_mode": "explicit"}, "state": "configured"}
        status["live_check_targets"] = [{"context_id": context, "surface": surface,
                                         "expected_applied_revision": 10 + number,
                                         "client_model_ids": [aliases[plan] for plan in agent_plans[agent_id]]}]
    else:
        status["collaboration"] = {"schema": "norvane.agent-collaboration-settings-status/v2", "state": "not_configured",
                                   "operation_id": None, "operation_state": None, "restore_point_ref": None}
    statuses[context] = status

# The decision services of the fixtures name sources of their own; in the demo they use the demo's sources:
# the judge on Alpha API, its fallback the turned-off Office gateway. A source a service names that is gone
# stays "missing", which is what the page shows for it.
decision_sources = {
    "source-1": {"source_id": "src-alpha", "revision": 5, "display_name": "Alpha API", "provider_label": "Alpha Platform",
                 "endpoint_host": "api.alpha.example",
                 "suggestion": {"model": "alpha-large-2", "endpoint": "https://api.alpha.example/v1/kestrion",
                                "wire_protocol": "kestrion"}},
    "source-2": {"source_id": "src-local", "revision": 3, "display_name": "Office gateway", "provider_label": None,
                 "endpoint_host": "llm.example.internal"},
}


def demo_decision_sources(value):
    """The value with every source the decision fixtures name replaced by the demo source it stands for."""
    if isinstance(value, list):
        return [demo_decision_sources(item) for item in value]
    if not isinstance(value, dict):
        return value
    value = {key: demo_decision_sources(item) for key, item in value.items()}
    demo = decision_sources.get(value.get("source_id"))
    if demo is not None:
        if "display_name" in value:
            value.update(demo)
        else:
            value["source_id"] = demo["source_id"]
    if value.get("kind") == "native" and value.get("provider") == "Corvatel":
        value.update(provider="Alpha Platform", model="alpha-large-2", endpoint="https://api.alpha.example/v1/kestrion")
    return value


# The connections a scan finds in the agents' own settings: OpenCode's, one of the seven.
scan = json.loads(json.dumps(fixture("ScanCompute")).replace("agent_hermes_default", "agent_opencode_default")
                  .replace("/hermes/", "/opencode/").replace("(Hermes)", "(OpenCode)"))

# The feed as last retrieved the day the demo stands on: issued the morning before it was retrieved.
feed = fixture("GetModelFeedStatus")
feed["held"]["issued_at"] = "2025-12-16T08:00:00Z"
feed_refresh = fixture("RefreshModelFeed")
feed_refresh["held"]["issued_at"] = "2025-12-16T09:00:00Z"

# The week's value is that of the sessions recorded in it, all of them within the last seven days.
week = [session for session in sessions if now - session["started_at_ms"] < 7 * day]
week_cost = sum(float(session["estimated_cost"]["amount"]) for session in week)

# The budgets of Alpha API's keys, both on the team's budget.
budgets = fixture("GetComputeKeyBudgets")
budgets.update(source_id="src-alpha", bindings={"key-1": "budget-team", "key-2": "budget-team"}, next_cursor=None)
# Renewed monthly since the start of the year the demo stands in; next on New Year's Day, Berlin time.
budgets["budgets"][0]["definition"]["policy"]["renewal"]["anchor_local"] = "2025-01-01T00:00:00"
budgets["budgets"][0]["next_renewal_at_ms"] = 1_767_222_000_000

# Alpha API's network: it connects directly to its own host, and the judge Ext decides with its large model.
network = fixture("GetNativeSourceNetworkV1")
network.update(source_id="src-alpha", source_revision=5,
               models=[{"binding_id": "binding-1", "display_name": "Alpha Large"}],
               decisions=[{"service_id": "ext", "revision": 4, "display_name": "Ext", "model": "alpha-large-2"}])
network["routes"][0]["destination"] = "api.alpha.example:443"

# The feed's news of the week before the demo's day.
availability = json.loads(json.dumps(fixture("GetModelAvailability")).replace("2026-12-10", "2025-12-10"))

# What the plans can route to is what the sources serve: each model of a ready source that is available
# (or only cooling down) is a candidate; the others are named with the reason they cannot be used now.
def plan_candidate(source, model):
    presentation = model["presentation"]
    protocol = source["target"]["upstream_protocol"]
    return {"binding_id": model["binding_id"], "model_configuration_id": model["upstream_model_id"],
            "display_name": model["display_name"],
            "reasoning": model.get("native_reasoning") or {"kind": "fixed", "profile": "standard"},
            "billing_class": presentation["billing_class"], "routable": True,
            "ingress_protocols": [protocol], "native_ingress_protocols": [protocol]}


def unavailable_reason(source, model):
    if source["state"] == "disabled":
        return "source_not_ready"
    if model["presentation"]["availability"] == "needs_credentials" or source["state"] != "ready":
        return "credential_unavailable"
    return None


candidates, unavailable = [], []
for source in compute["sources"]:
    for model in source.get("models", []):
        reason = unavailable_reason(source, model)
        if reason is None:
            candidates.append(plan_candidate(source, model))
        else:
            unavailable.append({"binding_id": model["binding_id"], "display_name": model["display_name"], "reason": reason})
no_images = [model["binding_id"] for source in compute["sources"] for model in source.get("models", [])
             if not model["capabilities"]["vision"]["value"]]
snapshot_ref = {"version": "2025.12", "digest": "sha256:aa", "scale_version": "1"}
alpha_rating = {"requested_model": "alpha-large-2", "requested_configuration": {"kind": "profile", "profile": "high"},
                "matched_model": "alpha-large-2", "matched_configuration": {"kind": "profile", "profile": "high"},
                "overall": {"state": "reference", "score_tenths": 87, "evidence_ref": "ev-1", "method_revision": "m3"},
                "coding": {"state": "estimated", "score_tenths": 82, "evidence_ref": "ev-2", "method_revision": "m3"},
                "tool": {"state": "unknown", "reason": "rating_not_collected"}}
ratings = {"snapshot_ref": snapshot_ref, "items": [{"query_id": "q1", "rating": alpha_rating}]}
editor_options = fixture("GetPlanEditorOptions")
editor_options["authoring"]["editor"]["candidates"] = []
editor_options["authoring"].update(required_choices=[], candidate_defaults=[])
editor_options.update(
    candidates=candidates, unavailable_candidates=unavailable, unavailable_candidate_count=len(unavailable),
    suggested_alias="alpha-large",
    free_suggestions={"snapshot_ref": snapshot_ref, "candidates": [],
                      "unavailable": {candidate["binding_id"]: "not_free" for candidate in candidates}},
    ratings=ratings, revisions={"target": 4, "dependencies": {"models": 3}})
editor_options["codex_capabilities"]["limitations"] = [{"kind": "image_input", "binding_ids": no_images}]

# Try a model offers what the editor offers, over the same sources.
trial = fixture("GetTrialSetupSnapshotV1")
trial["options"].update({key: editor_options[key] for key in (
    "candidates", "unavailable_candidates", "unavailable_candidate_count", "suggested_alias")})
trial["options"]["revisions"] = {"target": 4, "dependencies": {"compute": 5}}
trial["management"] = {
    "revisions": {"target": 4, "dependencies": {"plans": 4}},
    "sources": [{"source_id": source["source_id"], "revision": source["revision"], "display_name": source["display_name"],
                 "provenance": source["provenance"], "access_kind": source["connection_identity"]["access_kind"],
                 "state": source["state"],
                 "models": [{"model_ref": model["model_ref"], "binding_id": model["binding_id"], "revision": model["revision"],
                             "upstream_model_id": model["upstream_model_id"], "display_name": model["display_name"],
                             "catalog_configuration_id": model.get("catalog_configuration_id", ""),
                             "membership": model["membership"], "catalog_admitted": model["membership"] == "catalog",
                             "availability": model["presentation"]["availability"]}
                            | ({"reason_code": model["presentation"]["reason_code"]} if "reason_code" in model["presentation"] else {})
                            for model in source.get("models", [])],
                 "actions": [action for action in source["actions"] if action in ("edit", "append_models", "add_key")]}
                for source in compute["sources"]],
    "retained_api_connections": []}

# A decision service's test passes in the demo; the stand-in tells it of the service tested.
decision_test = fixture("TestDecisionServiceV3")
decision_test["check"].update(outcome="passed", failure_code=None, duration_millis=412)
decision_test.update(failure=None, decision_failure=None)

state = {
    "catalog": {
        "drafts": [],
        "plans": [
            plan("plan-main", "main", "Main", "Everyday coding", "binding-1", "a", 4),
            plan("plan-saver", "saver", "Saver", "Cheap models first", "binding-2", "b", 2),
        ],
    },
    "plan_routes": {
        "plan-main": plan_route("plan-main", "main", "Main", 3),
        "plan-saver": plan_route("plan-saver", "saver", "Saver", 2),
    },
    "follows_changes": True,
    # The subscription sign-ins, as the list step answers them; the later steps change them.
    "subscription_logins": fixture("ManageSubscriptionLogin.list")["sessions"],
    "session_turns": session_turns,
    "agents": agents,
    "agent_status": statuses,
    # The settings the restore points the agents show take back to; a followed change leaves points of its own.
    "restore_points": restore_points,
    "data": {
        "ListSessions": {"items": sessions, "next_cursor": None, "total": len(sessions)},
        "GetComputeV3": compute,
        "GetComputeKeyMasksV1": key_masks,
        "ListModelMetadata": directory,
        "WorkerList": fixture("WorkerList"),
        # The programs the task workers were found to have; a choice confirmed becomes the one selected.
        "WorkerDependenciesDiscover": fixture("WorkerDependenciesDiscover"),
        "ListComputeSubscriptions": fixture("ListComputeSubscriptions"),
        "GetModelFeedStatus": feed,
        "RefreshModelFeed": feed_refresh,
        "ScanCompute": scan,
        "GetModelAvailability": availability,
        "GetNativeSourceNetworkV1": network,
        "GetPlanEditorOptions": editor_options,
        "GetTrialSetupSnapshotV1": trial,
        "ShowModel.ratings": {"kind": "ratings", "result": ratings},
        "TestDecisionServiceV3": decision_test,
        "GetComputeKeyBudgets": budgets,
        # Each version's decision services, held so that a save or a delete shows in the next read.
        "ListDecisionServices": fixture("ListDecisionServices"),
        "ListDecisionServicesV2": demo_decision_sources(fixture("ListDecisionServicesV2")),
        "ListDecisionServicesV3": demo_decision_sources(fixture("ListDecisionServicesV3")),
        "ListDecisionConnectionSourcesV1": demo_decision_sources(fixture("ListDecisionConnectionSourcesV1")),
        "GetValue": {"period": "seven_days", "requests": sum(s["request_count"] for s in week),
                     "sessions": len(week), "input_tokens": 1_284_000, "output_tokens": 212_500,
                     "estimated_cost": {"amount": f"{week_cost:.2f}", "currency": "USD"},
                     "saved_against_reference": {"amount": f"{week_cost * 0.3:.2f}", "currency": "USD"}},
    },
    # The service publishes the plans' routes: Main's publication is the one in force.
    "service_status": {"schema": "norvane.client-service-status/v1", "daemon_role": "standin", "recovery_ready": True,
                       "mutation_available": True, "gateway": "ready",
                       "active_publication": {"revision": 4, "digest": digest("a")}, "revisions": {"target": 4}},
    # What the recorded sessions take on disk: some 90 KB each.
    "observation_capacity": {"max_active_bytes": None, "active_bytes": len(sessions) * 92_160,
                             "measured_at_ms": now, "state": "ok", "reason": "none"},
}


def objects_in(value):
    """Every object within the value, itself first, at any depth."""
    if isinstance(value, list):
        for item in value:
            yield from objects_in(item)
    elif isinstance(value, dict):
        yield value
        for item in value.values():
            yield from objects_in(item)


def story_problems(state):
    """Where the demo would contradict itself, each in a sentence; none for a consistent story."""
    problems = []
    data = state["data"]
    agent_ids = {agent["agent_id"] for agent in state["agents"]}
    source_ids = {source["source_id"]: source["display_name"] for source in data["GetComputeV3"]["sources"]}
    listed = data["ListSessions"]["items"]
    in_week = [item for item in listed if now - item["started_at_ms"] < 7 * day]
    value = data["GetValue"]
    if value["sessions"] != len(in_week) or value["requests"] != sum(item["request_count"] for item in in_week):
        problems.append("the week's value is not that of the week's sessions")
    if f"{sum(float(item['estimated_cost']['amount']) for item in in_week):.2f}" != value["estimated_cost"]["amount"]:
        problems.append("the week's cost is not that of the week's sessions")
    if state["observation_capacity"]["active_bytes"] <= 0 < len(listed):
        problems.append("sessions are recorded but the record storage holds nothing")
    published = [plan for plan in state["catalog"]["plans"] if plan.get("publication")]
    if published and not state["service_status"]["active_publication"]:
        problems.append("plans are published but the service has no active publication")
    for connection in data["ScanCompute"]["connections"]:
        if connection["agent_id"] not in agent_ids:
            problems.append(f"the scan finds {connection['agent_id']}, not one of the agents")

    for name in ("ListDecisionServicesV2", "ListDecisionServicesV3", "ListDecisionConnectionSourcesV1"):
        for value in objects_in(data[name]):
            named = value.get("source_id")
            if named is None or value.get("state") == "missing":
                continue
            if named not in source_ids:
                problems.append(f"{name} names source {named}, which Sources does not list")
            elif "display_name" in value and value["display_name"] != source_ids[named]:
                problems.append(f"{name} calls source {named} {value['display_name']!r}, Sources {source_ids[named]!r}")
    for name in ("GetModelFeedStatus", "RefreshModelFeed"):
        held = data[name]["held"]
        issued = held["issued_at"]
        retrieved = held["retrieved_at"]
        issued_ms = int(datetime.datetime.fromisoformat(issued.replace("Z", "+00:00")).timestamp() * 1000)
        if not 0 <= retrieved - issued_ms < 7 * day:
            problems.append(f"{name}: the feed was issued at {issued} but retrieved at {retrieved}")
    # Nothing happened after the demo's "now": only what is planned (the next attempt, a renewal, the end of a
    # wait) lies later.
    def times(value, where):
        if isinstance(value, dict):
            for key, item in value.items():
                if not (key.startswith("next_") or key.endswith("_until_ms")):
                    times(item, f"{where}/{key}")
        elif isinstance(value, list):
            for index, item in enumerate(value):
                times(item, f"{where}/{index}")
        elif isinstance(value, str) and len(value) >= 10 and value[4] == "-" and value[7] == "-" and value[:4].isdigit():
            if value[:10] > datetime.datetime.fromtimestamp(now / 1000, datetime.timezone.utc).strftime("%Y-%m-%d"):
                problems.append(f"{where} is dated {value}, after the demo's day")
        elif isinstance(value, int) and not isinstance(value, bool) and now < value < 4_000_000_000_000 and value > 1_000_000_000_000:
            problems.append(f"{where} is at {value}, after the demo's now")

    times(data, "data")
    services = {entry["service"]["id"]: entry["service"]["name"] for entry in data["ListDecisionServicesV3"]["services"]}
    network = data["GetNativeSourceNetworkV1"]
    if network["source_id"] not in source_ids:
        problems.append(f"the network settings are of source {network['source_id']}, which Sources does not list")
    for decision in network["decisions"]:
        if services.get(decision["service_id"]) != decision["display_name"]:
            problems.append(f"the network settings name decision service {decision['display_name']!r}, not in the list")
    keys = {key["key_id"] for source in data["GetComputeV3"]["sources"] for key in source.get("keys", [])}
    for key, budget in data["GetComputeKeyBudgets"]["bindings"].items():
        if key not in keys:
            problems.append(f"budget {budget} holds key {key}, which no source has")
    for candidate in data["ListComputeSubscriptions"]["candidates"]:
        if not candidate.get("display_name"):
            problems.append(f"subscription {candidate['candidate']['candidate_ref']} has no name")
    problems += model_problems(state)
    return problems


def model_problems(state):
    """Where the models the plans, Try a model, the sessions and the ratings name are not the sources' own,
    or a view tells of a source otherwise than Sources does."""
    problems = []
    data = state["data"]
    sources = data["GetComputeV3"]["sources"]
    models = {model["binding_id"]: (source, model) for source in sources for model in source.get("models", [])}
    upstream = {model["upstream_model_id"] for _, model in models.values()}
    # Plans route to models the sources serve.
    plan_bindings = {}
    for entry in state["catalog"]["plans"]:
        bindings = [candidate["binding_id"] for candidate in entry["desired"]["strategy"]["candidates"]]
        plan_bindings[entry["agent_plan_id"]] = bindings
        for binding in bindings:
            if binding not in models:
                problems.append(f"plan {entry['agent_plan_id']} routes to {binding}, which no source serves")
    # The editor and Try a model offer each model of the sources once: usable ones of a ready source as
    # candidates, the others as unavailable, by the sources' names.
    for name, options in (("the plan editor", data["GetPlanEditorOptions"]), ("Try a model", data["GetTrialSetupSnapshotV1"]["options"])):
        offered = {}
        for kind in ("candidates", "unavailable_candidates"):
            for candidate in options[kind]:
                offered[candidate["binding_id"]] = kind
                held = models.get(candidate["binding_id"])
                if held is None:
                    problems.append(f"{name} offers {candidate['display_name']!r}, which no source serves")
                elif held[1]["display_name"] != candidate["display_name"]:
                    problems.append(f"{name} calls {candidate['binding_id']} {candidate['display_name']!r}, Sources {held[1]['display_name']!r}")
                elif (kind == "candidates") != (unavailable_reason(*held) is None):
                    problems.append(f"{name} offers {candidate['display_name']!r} as {kind}, its source is {held[0]['state']}")
        for binding in models:
            if binding not in offered:
                problems.append(f"{name} says nothing of {models[binding][1]['display_name']!r}")
        if options["unavailable_candidate_count"] != len(options["unavailable_candidates"]):
            problems.append(f"{name} counts {options['unavailable_candidate_count']} unusable models but lists {len(options['unavailable_candidates'])}")
        if options["revisions"]["target"] != state["service_status"]["revisions"]["target"]:
            problems.append(f"{name} is of revision {options['revisions']['target']}, the service of {state['service_status']['revisions']['target']}")
    management = data["GetTrialSetupSnapshotV1"]["management"]["sources"]
    if [(source["source_id"], source["display_name"], source["state"], [model["binding_id"] for model in source["models"]]) for source in management] != [
            (source["source_id"], source["display_name"], source["state"], [model["binding_id"] for model in source.get("models", [])]) for source in sources]:
        problems.append("Try a model lists other sources than Sources")
    for limitation in data["GetPlanEditorOptions"]["codex_capabilities"]["limitations"]:
        for binding in limitation["binding_ids"]:
            if binding not in models or (limitation["kind"] == "image_input" and models[binding][1]["capabilities"]["vision"]["value"]):
                problems.append(f"Codex's limit {limitation['kind']} names {binding}, which is not such a model of the sources")
    # Ratings are of models the sources serve.
    for name, rated in (("the plan editor's ratings", data["GetPlanEditorOptions"]["ratings"]), ("Quality and trust", data["ShowModel.ratings"]["result"])):
        for item in rated["items"]:
            if item["rating"]["requested_model"] not in upstream:
                problems.append(f"{name} rate {item['rating']['requested_model']}, which no source serves")
    # Each session ran through a plan its agent routes through, on that plan's model, which the directory names.
    directory = {record["key"] for record in data["ListModelMetadata"]["records"]}
    for session in data["ListSessions"]["items"]:
        status = state["agent_status"][next(agent["context_id"] for agent in state["agents"] if agent["agent_id"] == session["agent_id"])]
        if session["plan_id"] not in json.dumps(status.get("current_selection")):
            problems.append(f"{session['session_id']} ran through {session['plan_id']}, which {session['agent_id']} does not route through")
        plan_upstream = {models[binding][1]["upstream_model_id"] for binding in plan_bindings.get(session["plan_id"], []) if binding in models}
        if session["native_model"] not in plan_upstream:
            problems.append(f"{session['session_id']} ran on {session['native_model']}, not a model of {session['plan_id']}")
        if session["native_model"] not in directory:
            problems.append(f"{session['session_id']} ran on {session['native_model']}, which the directory does not name")
    # A live check calls the model names of the plans the agent routes through.
    aliases_of = {entry["agent_plan_id"]: entry["model_alias"] for entry in state["catalog"]["plans"]}
    for context, status in state["agent_status"].items():
        for target in status.get("live_check_targets", []):
            for alias in target["client_model_ids"]:
                if not any(aliases_of[plan] == alias and plan in json.dumps(status.get("current_selection")) for plan in aliases_of):
                    problems.append(f"the live check of {context} calls {alias}, a plan its agent does not route through")
    # The decision services' lists call each source ready or turned off as Sources does.
    shown_states = {"ready": "ready", "disabled": "disabled", "needs_credential": "missing_credentials"}
    states = {source["source_id"]: shown_states.get(source["state"], "unavailable") for source in sources}

    for name in ("ListDecisionServicesV2", "ListDecisionServicesV3", "ListDecisionConnectionSourcesV1"):
        for value in objects_in(data[name]):
            named = value.get("source_id")
            if named in states and "state" in value and value["state"] != states[named]:
                problems.append(f"{name} calls source {named} {value['state']}, Sources {states[named]}")
    return problems


def main(arguments):
    problems = story_problems(state)
    if problems:
        sys.exit("the demo contradicts itself:\n  " + "\n  ".join(problems))
    text = json.dumps(state, ensure_ascii=False, indent=1) + "\n"
    target = here / "demo-state.json"
    # With --check, only says whether the state kept in the repository is the one written here.
    if "--check" in arguments:
        if target.read_text(encoding="utf-8") != text:
            sys.exit("demo-state.json is not what make-demo-state.py writes: run it again")
    else:
        target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1:])
