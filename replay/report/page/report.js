// The replay report's script: opens a frame from the overview, loads its
// listing from the script file beside the page (a plain <script> works from
// the file system, where nothing can be fetched), and shows the picture and
// the state after the command chosen.
(function () {
"use strict";

var loaded = {};    // frames, by number
var waiting = null; // the frame a script file is loading for
var states = {};    // the states files loaded, by name
var statesWaiting = {};  // by name: what waits for a states file

function element(tag, attributes, children) {
  var node = document.createElement(tag);
  for (var name in attributes || {}) {
    if (name === "text") node.textContent = attributes[name];
    else node.setAttribute(name, attributes[name]);
  }
  (children || []).forEach(function (child) { if (child) node.appendChild(child); });
  return node;
}

function picture(src, alt, attributes) {
  var img = element("img", Object.assign({ src: src, alt: alt, loading: "lazy", width: 640, height: 480 },
    attributes || {}));
  return img;
}

function figure(src, alt, caption) {
  return element("figure", {}, [picture(src, alt), element("figcaption", { text: caption })]);
}

function cardOf(number) {
  return document.querySelector('#overview a[href="#frame-' + number + '"]');
}

// #frame-3 opens frame 3; #frame-3-command-14 also chooses its command 14.
function route() {
  var match = /^#frame-(\d+)(?:-command-(\d+))?$/.exec(location.hash);
  var overview = document.getElementById("overview");
  var section = document.getElementById("frame");
  if (!match || !cardOf(match[1])) {
    section.hidden = true;
    overview.hidden = false;
    return;
  }
  var number = Number(match[1]);
  var command = match[2] ? Number(match[2]) : 0;
  withFrame(number, function (data) {
    if (section.dataset.frame !== String(number)) showFrame(data);
    overview.hidden = true;
    section.hidden = false;
    openAtFirstMarks(section);
    chooseCommand(data, command || firstCommandShown(data));
    if (!command) window.scrollTo(0, 0);
  });
}

function withFrame(number, then) {
  if (loaded[number]) return then(loaded[number]);
  waiting = { number: number, then: then };
  var script = element("script", { src: cardOf(number).dataset.file });
  script.onerror = function () {
    document.getElementById("summary").textContent = "The listing of frame " + number + " cannot be read: " +
      script.src + " is missing.";
  };
  document.head.appendChild(script);
}

// Called by each frame's file as it loads; the frame is whole once the file
// of its states, which frames with the same states share, is loaded too.
window.vextoFrameLoaded = function (data) {
  withStates(data.states, function (frameStates) {
    data.states = frameStates;
    loaded[data.frame] = data;
    if (waiting && waiting.number === data.frame) {
      var then = waiting.then;
      waiting = null;
      then(data);
    }
  });
};

// The files that frames share, loaded once each by a plain <script> that
// hands its content back with its name: the states after the commands
// (vextoStatesLoaded) and, at the first click on a pixel, the pixels'
// verdicts (vextoPixelsLoaded).
var sharedFiles = { states: states, pixels: {} };
var sharedWaiting = { states: statesWaiting, pixels: {} };
function withShared(kind, name, then, missing) {
  var files = sharedFiles[kind], waiting = sharedWaiting[kind];
  if (files[name]) return then(files[name]);
  if (waiting[name]) return waiting[name].push(then);
  waiting[name] = [then];
  var script = element("script", { src: name });
  script.onerror = function () { missing(script.src); };
  document.head.appendChild(script);
}

function sharedLoaded(kind, name, content) {
  sharedFiles[kind][name] = content;
  var waiters = sharedWaiting[kind][name] || [];
  delete sharedWaiting[kind][name];
  waiters.forEach(function (then) { then(content); });
}

function withStates(name, then) {
  withShared("states", name, then, function (src) {
    document.getElementById("summary").textContent = "The states of a frame cannot be read: " + src + " is missing.";
  });
}
window.vextoStatesLoaded = function (name, frameStates) { sharedLoaded("states", name, frameStates); };

function withPixels(name, then) {
  withShared("pixels", name, then, function (src) {
    document.getElementById("pixel-story").textContent = "The pixels of this frame cannot be read: " + src +
      " is missing.";
  });
}
window.vextoPixelsLoaded = function (name, pixels) { sharedLoaded("pixels", name, pixels); };

// The verdict the tool wrote for a draw at a pixel, looked up in its runs.
function verdictAt(runs, at) {
  for (var i = 0; i < runs.length; i += 2) {
    if (at < runs[i + 1]) return runs[i];
    at -= runs[i + 1];
  }
  return 0;
}

// The pixel's story in the frame: each draw that covers it and what it did
// there, the tool's words for it; the last that wrote it is the one shown.
function showPixelStory(data, x, y) {
  var story = document.getElementById("pixel-story");
  story.textContent = "";
  story.dataset.pixel = x + "," + y;
  withPixels(data.pixels, function (pixels) {
    if (story.dataset.pixel !== x + "," + y) return;
    var at = y * pixels.width + x, lines = [], shown = null;
    pixels.draws.forEach(function (entry) {
      var verdict = verdictAt(entry.runs, at);
      if (!verdict) return;
      var draw = data.draws[entry.number - 1];
      if (verdict === 3) shown = draw;
      lines.push(drawText(draw) + ": " + pixels.verdicts[verdict]);
    });
    story.appendChild(element("h4", { text: "Pixel " + x + "," + y + " of frame " + data.frame }));
    if (!lines.length) lines.push("No fill rectangle or triangle batch of the frame covers it.");
    story.appendChild(element("ul", {}, lines.map(function (line) { return element("li", { text: line }); })));
    story.appendChild(element("p", { class: "shown", text: shown ? "It shows " + drawText(shown).toLowerCase() + "." :
      "It shows what stood before the frame's draws." }));
  });
}

function firstCommandShown(data) {
  return data.commands.length ? data.commands[0].number : 0;
}

function drawText(draw) {
  var text = "Draw " + draw.number + ": " + draw.kind;
  if (draw.triangles) text += " of " + draw.triangles + (draw.triangles === 1 ? " triangle" : " triangles");
  return text;
}

function showFrame(data) {
  var section = document.getElementById("frame");
  section.dataset.frame = String(data.frame);
  section.textContent = "";
  var nav = element("nav", { class: "frame-nav", "aria-label": "Frames" }, [
    element("a", { href: "#overview", text: "All frames" })]);
  [[-1, "Previous frame"], [1, "Next frame"]].forEach(function (step) {
    if (cardOf(data.frame + step[0])) {
      nav.appendChild(element("a", { href: "#frame-" + (data.frame + step[0]), text: step[1] }));
    }
  });
  section.appendChild(nav);
  section.appendChild(element("h2", { id: "frame-title", text: "Frame " + data.frame }));

  var pictures = element("div", { class: "pictures" }, [
    figure(data.picture, "Frame " + data.frame + " as drawn", "As drawn")]);
  var expect = data.expect;
  if (expect) {
    section.appendChild(element("p", { class: expect.differing || !expect.read ? "differs-text" : "",
      text: "Against its reference: " + expect.text + "." }));
    if (expect.reference) {
      pictures.appendChild(figure(expect.reference, "The reference picture of frame " + data.frame, "Reference"));
    }
    if (expect.heatMap) {
      pictures.appendChild(figure(expect.heatMap, "Where frame " + data.frame + " differs from its reference",
        "Difference from the reference: dark red for a small one, yellow to white for a large one"));
    }
    pictures.classList.add("several");
  }
  var against = data.against;
  if (against) {
    section.appendChild(element("p", { class: against.differing ? "differs-text" : "",
      text: "Against " + against.text + "." }));
    pictures.appendChild(figure(against.theirs, "Frame " + data.frame + " as the other build draws it", "The other build"));
    if (against.heatMap) {
      pictures.appendChild(figure(against.heatMap, "Where the builds' frames " + data.frame + " differ",
        "Difference from the other build: dark red for a small one, yellow to white for a large one"));
    }
    pictures.classList.add("several");
  }
  section.appendChild(pictures);
  if (expect && expect.writers.length) section.appendChild(writersList(data, expect.writers));
  if (against && against.parting) section.appendChild(partingView(data, against.parting));

  section.appendChild(element("h3", { text: "Tasks" }));
  var tasks = element("ul", { class: "tasks" });
  data.tasks.forEach(function (task) {
    var item = element("li", { text: "Task at " + task.start + ", VI width " + task.viWidth + ", from command " +
      task.firstCommand + (task.warnings.length ? "" : ": no warnings") });
    if (task.warnings.length) {
      item.appendChild(element("ul", { class: "warnings" }, task.warnings.map(function (warning) {
        return element("li", { text: warning });
      })));
    }
    tasks.appendChild(item);
  });
  section.appendChild(tasks);

  var debuggerView = element("div", { class: "debugger" }, [
    element("div", { class: "listing-scroll" }, [listing(data)]),
    element("aside", { class: "inspector", id: "inspector", "aria-live": "polite", "aria-label": "After the command chosen" })]);
  section.appendChild(element("h3", { text: "Commands" }));
  section.appendChild(debuggerView);
}

// The draws that last wrote the pixels that differ, each linked to its command.
function writersList(data, writers) {
  var list = element("ul", { class: "writers" });
  writers.forEach(function (writer) {
    var draw = data.draws[writer.draw - 1];
    var item = element("li", { text: writer.pixels + " pixels by " + drawText(draw).toLowerCase() });
    if (draw.command) {
      item.appendChild(document.createTextNode(", made by "));
      item.appendChild(element("a", { href: "#frame-" + data.frame + "-command-" + draw.command,
        text: "command " + draw.command }));
    }
    list.appendChild(item);
  });
  return element("div", {}, [element("h3", { text: "The draws that last wrote the differing pixels" }), list]);
}

// Both builds side by side at the first draw after which they differ.
function partingView(data, parting) {
  var draw = data.draws[parting.draw - 1];
  var where = draw ? drawText(draw).toLowerCase() + (draw.command ? ", made by command " + draw.command : "") :
    "draw " + parting.draw;
  var view = element("div", { class: "parting", id: "parting" }, [
    element("h3", { text: "Where the builds part: after " + where +
      (parting.theirsMissing ? ", which the other build does not make" : "") }),
    element("div", { class: "pictures several" }, [
      figure(parting.ours, "This build after " + where, "This build"),
      figure(parting.theirs, "The other build after " + where, "The other build"),
      figure(parting.heatMap, "Where the builds differ after " + where, "Difference")]),
    element("div", { class: "states" }, [
      element("div", {}, [element("h4", { text: "The state there with this build" }),
        stateLines(parting.ourState)]),
      element("div", {}, [element("h4", { text: "The state there with the other build" }),
        stateLines(parting.theirState)])])]);
  if (draw && draw.command) {
    view.appendChild(element("a", { href: "#frame-" + data.frame + "-command-" + draw.command,
      text: "Choose command " + draw.command + " in the listing" }));
  }
  return view;
}

// Each state panel where the builds part opens at its first marked line, a
// line below the panel's top; it can be scrolled only once it is shown.
function openAtFirstMarks(section) {
  section.querySelectorAll(".states pre").forEach(function (pre) {
    var mark = pre.querySelector("mark");
    if (mark) pre.scrollTop = Math.max(0, mark.offsetTop - mark.offsetHeight);
  });
}

// A state's text as the tool marks it: a line whose fact the other build
// holds otherwise, and a line where GL holds what the records do not make it.
var differsMark = "  <- differs", driftMark = "  <- drift: ";
function stateLines(text) {
  return element("pre", { class: "json" }, (text || "not read").split("\n").map(function (line) {
    var differs = line.endsWith(differsMark);
    var drift = line.indexOf(driftMark) >= 0;
    if (!differs && !drift) return document.createTextNode(line + "\n");
    return element("mark", { class: (differs ? "differs" : "") + (drift ? " drift" : ""), text: line + "\n" });
  }));
}

function listing(data) {
  var table = element("table", { class: "listing" }, [
    element("caption", { text: "The commands of frame " + data.frame + " in the order they ran; choose one to see the frame and the state after it." }),
    element("thead", {}, [element("tr", {}, ["#", "Draw", "Address", "Command"].map(function (name) {
      return element("th", { scope: "col", text: name });
    }))])]);
  var body = element("tbody");
  var task = 0;
  data.commands.forEach(function (command) {
    while (task < data.tasks.length && data.tasks[task].firstCommand <= command.number) {
      body.appendChild(taskRow(data, data.tasks[task]));
      ++task;
    }
    var made = command.made ? data.draws[command.made - 1] : null;
    var button = element("button", { type: "button", "data-command": command.number, text: command.text });
    button.addEventListener("click", function () {
      history.replaceState(null, "", "#frame-" + data.frame + "-command-" + command.number);
      chooseCommand(data, command.number);
    });
    body.appendChild(element("tr", { id: "command-" + command.number }, [
      element("td", { class: "number", text: command.number }),
      element("td", { class: "draw" }, [made && made.picture ? picture(made.picture, drawText(made), { width: 80, height: 60 }) : null]),
      element("td", { class: "mono", text: command.address }),
      element("td", { style: "padding-left: " + (0.4 + command.depth) + "rem" }, [button,
        command.notes ? element("div", { class: "notes", text: command.notes }) : null])]));
  });
  table.appendChild(body);
  return table;
}

// A task's row, with the depth clear it starts with.
function taskRow(data, task) {
  var clear = data.draws.filter(function (draw) { return draw.command === 0; })[data.tasks.indexOf(task)];
  var cell = element("th", { colspan: 4, scope: "rowgroup", text: "Task at " + task.start + ", VI width " +
    task.viWidth + (clear ? "; " + drawText(clear) : "") });
  return element("tr", { class: "task" }, [cell]);
}

function chooseCommand(data, number) {
  var inspector = document.getElementById("inspector");
  var chosen = document.querySelector(".listing tr.chosen");
  if (chosen) chosen.classList.remove("chosen");
  var command = data.commands[number - 1];
  inspector.textContent = "";
  if (!command) {
    inspector.appendChild(element("p", { text: "This frame ran no commands." }));
    return;
  }
  var row = document.getElementById("command-" + number);
  row.classList.add("chosen");
  inspector.dataset.command = String(number);
  inspector.appendChild(element("h3", { text: "After command " + number + ": " + command.text }));
  var draw = command.shows ? data.draws[command.shows - 1] : null;
  if (draw) {
    var shownPicture = element("img", { id: "after-picture", src: draw.picture, width: 640, height: 480,
      alt: "Frame " + data.frame + " after command " + number + ", as " + drawText(draw).toLowerCase() + " left it" });
    var legend = element("p", { id: "overlay-legend" });
    var choice = element("select", { id: "overlay-choice" }, [element("option", { value: "", text: "No overlay" })]
      .concat(draw.overlays.map(function (overlay) {
        return element("option", { value: overlay.kind, text: "Overlay: " + overlay.kind });
      })));
    // The overlay the tool drew, laid over the picture; loaded when chosen.
    var layer = element("img", { id: "overlay-layer", width: 640, height: 480, alt: "", hidden: "" });
    choice.addEventListener("change", function () {
      var overlay = draw.overlays.filter(function (o) { return o.kind === choice.value; })[0];
      if (overlay) layer.src = overlay.picture;
      layer.hidden = !overlay;
      legend.textContent = overlay ? overlay.legend : "";
    });
    // A click on a pixel tells its story, in the picture's own pixels.
    shownPicture.addEventListener("click", function (event) {
      var x = Math.floor(event.offsetX * shownPicture.naturalWidth / shownPicture.clientWidth);
      var y = Math.floor(event.offsetY * shownPicture.naturalHeight / shownPicture.clientHeight);
      showPixelStory(data, x, y);
    });
    inspector.appendChild(element("figure", {}, [element("div", { class: "stack" }, [shownPicture, layer]),
      element("figcaption", { text: "As it stands after " + drawText(draw).toLowerCase() + "; click a pixel for its story" }) ]));
    if (draw.overlays.length) inspector.appendChild(element("div", { class: "overlays" }, [choice, legend]));
    inspector.appendChild(element("div", { id: "pixel-story" }));
    inspector.appendChild(element("figure", {}, [
      element("img", { id: "depth-picture", src: draw.depth, width: 320, height: 240,
        alt: "The depth buffer of frame " + data.frame + " after command " + number }),
      element("figcaption", { text: "The depth buffer: " + draw.depthRange }) ]));
  }
  if (command.state === undefined) {
    inspector.appendChild(element("p", { text: "The plugin exports no state to read." }));
    return;
  }
  inspector.appendChild(stateView(data.states[command.state]));
  if (location.hash.indexOf("-command-") > 0) row.scrollIntoView({ block: "nearest" });
}

function fixed(value) { return typeof value === "number" ? String(Math.round(value * 10000) / 10000) : String(value); }

function matrixTable(title, matrix) {
  return element("table", {}, [element("caption", { text: title }),
    element("tbody", {}, matrix.map(function (row) {
      return element("tr", {}, row.map(function (value) { return element("td", { text: fixed(value) }); }));
    }))]);
}

function modeNames(mode) {
  var names = geometryModeBits.filter(function (bit) { return mode & bit[1]; }).map(function (bit) { return bit[0]; });
  return "0x" + (mode >>> 0).toString(16).toUpperCase().padStart(8, "0") + (names.length ? " " + names.join(" | ") : "");
}

function stateView(state) {
  var view = element("div", { class: "state", id: "state" });
  var facts = element("dl", {}, []);
  function fact(term, value) {
    facts.appendChild(element("dt", { text: term }));
    facts.appendChild(element("dd", { class: "mono", text: value }));
  }
  fact("Geometry mode", modeNames(state.geometryMode));
  fact("Viewport (window)", state.viewport.window.join(", ") +
    (state.viewport.scale ? "; scale " + state.viewport.scale.join(", ") + ", translation " + state.viewport.translation.join(", ") +
      ", z " + state.viewport.z.join(" and ") + " as the record holds them (not read)" : ""));
  fact("Scissor (window)", state.scissor.window.join(", ") +
    (state.scissor.console ? "; as sent " + state.scissor.console.join(", ") : ""));
  fact("Matrix stacks", "model-view " + state.modelView.length + " deep, projection " + state.projection.length + " deep");
  view.appendChild(facts);
  view.appendChild(matrixTable("Model-view, current", state.modelView[state.modelView.length - 1]));
  view.appendChild(matrixTable("Projection, current", state.projection[state.projection.length - 1]));

  view.appendChild(element("h4", { text: "Lights: " + state.lightCount + " directional, then the ambient one" }));
  var lights = element("ul", {});
  state.lights.slice(0, state.lightCount + 1).forEach(function (light, index) {
    var swatch = element("span", { class: "swatch", style: "background: rgb(" + light.colour.join(",") + ")" });
    lights.appendChild(element("li", { class: "mono" }, [swatch, document.createTextNode(" " +
      (index === state.lightCount ? "ambient" : "light " + (index + 1)) + ": colour " + light.colour.join(", ") +
      (index === state.lightCount ? "" : ", direction " + light.direction.join(", ")))]));
  });
  view.appendChild(lights);

  // What GL holds, each fact marked where it is not what the records make it.
  view.appendChild(element("h4", { text: "GL holds" }));
  view.appendChild(element("ul", { class: "gl-held mono" }, state.gl.map(function (held) {
    return element("li", {}, [held.drift ? element("mark", { class: "drift", text: held.fact + " (the records: " + held.drift + ")" }) :
      document.createTextNode(held.fact)]);
  })));

  var lit = modeNames(state.geometryMode).indexOf("G_LIGHTING") >= 0;
  view.appendChild(element("h4", { text: "Vertices" }));
  var vertices = element("table", { class: "vertices" }, [
    element("thead", {}, [element("tr", {}, ["#", "Position", "s, t", lit ? "Normal, alpha" : "Colour", "In the window"].map(function (name) {
      return element("th", { scope: "col", text: name });
    }))])]);
  var body = element("tbody");
  state.vertices.forEach(function (vertex, index) {
    body.appendChild(element("tr", {}, [element("th", { scope: "row", text: index }),
      element("td", { text: vertex.position.join(", ") }), element("td", { text: vertex.texture.join(", ") }),
      element("td", { text: lit ? vertex.normal.join(", ") + "; " + vertex.colourOrNormal[3] : vertex.colourOrNormal.join(", ") }),
      element("td", { text: vertex.window ? vertex.window.map(fixed).join(", ") : "clipped" })]));
  });
  vertices.appendChild(body);
  view.appendChild(element("div", { class: "vertices-scroll" }, [vertices]));

  var json = element("details", {}, [element("summary", { text: "The state as JSON (as --state --json gives it)" }),
    element("pre", { class: "json", id: "state-json", text: JSON.stringify(state) })]);
  view.appendChild(json);
  return view;
}

var onlyDiffering = document.getElementById("only-differing");
if (onlyDiffering) {
  onlyDiffering.addEventListener("change", function () {
    document.querySelectorAll("#overview .card:not(.differs)").forEach(function (card) {
      card.hidden = onlyDiffering.checked;
    });
  });
}

window.addEventListener("hashchange", route);
route();
})();
