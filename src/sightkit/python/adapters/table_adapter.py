"""An adapter driven by a game's rules.json: which detections and fixed regions to read, and how.

The table's format and the output are described in docs/recognition.md.
"""

import json
import re

from adapters import rpc_client

RULES_FILE = "rules.json"

# What each kind of reading asks of the back-end, and which members of the answer it reports.
_READINGS = {
    "hero": ("recog_hero", ("name",)),
    "skill": ("recog_skill", ("hero_name", "skill_name")),
    "text": ("recog_text", ("text",)),
}

# A frame whose stages fail never reaches build_output, which is what forgets it.
_MAX_OPEN_FRAMES = 16


def create(files):
    if RULES_FILE not in files:
        raise FileNotFoundError(f"the game has neither adapter.py nor {RULES_FILE}")
    return TableAdapter(json.loads(files[RULES_FILE]))


class Rule:
    """How one class of detections, or one fixed region, is read."""

    def __init__(self, name, row):
        if row.get("read") not in _READINGS:
            raise ValueError(f"rule {name}: 'read' must be one of {', '.join(_READINGS)}")
        self.name = name
        self.kind = row["read"]
        self.op, self.members = _READINGS[self.kind]
        self.field = row.get("field", name)
        self.rect = row.get("rect")
        self.min_score = row.get("min_score", 0)
        self.mode = row.get("mode", "det_rec")
        self.retry_mode = row.get("retry_mode")
        self.pattern = re.compile(row.get("pattern", r"(?s).+"))

    def task(self, crop_id, bbox, mode):
        x1, y1, x2, y2 = bbox
        params = {"roi": [x1, y1, x2 - x1, y2 - y1], "class_name": self.name}
        if self.kind == "text":
            # The local back-end reads the second name, the dispatcher and the remote one the first.
            params.update(mode=mode, ocr_mode=mode)
        return {"op": self.op, "type": self.kind, "crop_id": crop_id, "roi": self.name,
                "params": params}

    def reading(self, result):
        """What a task's result says, or None when it is a miss."""
        if self.kind == "text":
            match = self.pattern.search(result.get("text") or "")
            return {"text": match.group()} if match else None
        names = {member: result.get(member) for member in self.members}
        score = result.get("score")
        known = all(name and name != "Unknown" for name in names.values())
        if known and isinstance(score, (int, float)) and score >= self.min_score:
            return {**names, "score": score}
        return None


class TableAdapter:
    """The five stages of the pipeline, each from dict to dict."""

    def __init__(self, table):
        self._min_confidence = table.get("min_confidence", 0)
        self._class_names = dict(enumerate(table.get("class_names", [])))
        self._classes = {name: Rule(name, row) for name, row in table.get("classes", {}).items()}
        self._regions = {name: Rule(name, row) for name, row in table.get("regions", {}).items()}
        # Detections and crops by task id: assemble is handed nothing but the tasks' results.
        self._frames = {}

    def route(self, request):
        rpc_client.remember_targets(request)
        return {"detections": request.get("detections", [])}

    def plan_crops(self, frame):
        detections = [self._named(each) for each in frame.get("detections", [])
                      if self._is_usable(each)]
        crops = [(self._classes[each["class_name"]], each["bbox"]) for each in detections
                 if each["class_name"] in self._classes]
        crops += self._region_crops(*_image_size(frame))

        self._frames[frame["_task_id"]] = (detections, crops)
        if len(self._frames) > _MAX_OPEN_FRAMES:
            del self._frames[next(iter(self._frames))]
        return {"_task_id": frame["_task_id"]}

    def decide_recog_tasks(self, planned):
        _, crops = self._frames[planned["_task_id"]]
        return {"nodes": [rule.task(crop_id, bbox, rule.mode)
                          for crop_id, (rule, bbox) in enumerate(crops)]}

    def assemble(self, run):
        _, crops = self._frames[run["_task_id"]]
        # The result of a retry comes later in the list, and so replaces the first.
        results = {result["crop_id"]: result for result in run["recog_results"]}
        rules = (*self._classes.values(), *self._regions.values())
        fields = {rule.field: [] for rule in rules}
        retries = []
        for crop_id, (rule, bbox) in enumerate(crops):
            reading = rule.reading(results.get(crop_id, {}))
            if reading:
                fields[rule.field].append({**reading, "bbox": bbox})
            elif rule.retry_mode:
                retries.append(rule.task(crop_id, bbox, rule.retry_mode))
        return {"_task_id": run["_task_id"], "fields": fields, "followup_tasks": retries}

    def build_output(self, assembled):
        detections, _ = self._frames.pop(assembled["_task_id"])
        game_id, _, version = assembled["_version"].rpartition(":")
        width, height = _image_size(assembled)
        return {"ok": True, "game_id": game_id, "version": version,
                "image": {"width": width, "height": height},
                "detections": detections, "fields": assembled["fields"]}

    def _is_usable(self, detection):
        # A back-end takes an empty box to mean the whole frame.
        match detection:
            case {"bbox": [x1, y1, x2, y2]}:
                confident = detection.get("confidence", 1) >= self._min_confidence
                return confident and x1 < x2 and y1 < y2
        return False

    def _named(self, detection):
        """Remote detectors give only the class's number."""
        return {"class_name": self._class_names.get(detection.get("class_id"), ""), **detection}

    def _region_crops(self, width, height):
        for rule in self._regions.values():
            x, y, w, h = rule.rect
            x1, x2 = round(x * width), round((x + w) * width)
            y1, y2 = round(y * height), round((y + h) * height)
            if x1 < x2 and y1 < y2:
                yield rule, [x1, y1, x2, y2]


def _image_size(arguments):
    return int(arguments.get("image_width", 0)), int(arguments.get("image_height", 0))
