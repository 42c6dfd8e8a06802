// The replay report in Debian's chromium, headless: a report of a capture of
// game-shaped frames opens from the file system, fetches nothing, opens a
// frame, shows the picture and the state after a command that is clicked, as
// --until and --state give them, and draws the frame's own pixels on screen.
// A second report compares the frames with a build whose G_VTX handler is
// altered on purpose, as --expect pictures and as an --against build.
//
// A third compares them with a build whose lights reach GL with their
// direction's sign turned: the other build's state where they part marks
// what GL holds against what its records say, and so does the faulty
// build's own report at a command clicked.
//
// node report_page_test.mjs CHROMIUM WRITE_GAME_CAPTURE VEXTO_REPLAY PLUGIN ALTERED_PLUGIN FAULTS_PLUGIN WORK_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const { default: puppeteer } = await import("puppeteer-core").catch(() => {
  console.error("puppeteer-core is not installed beside this test: run scripts/install-browser-test-deps.sh");
  process.exit(1);
});

const [chromium, writeCapture, replay, plugin, altered, faults, work] = process.argv.slice(2);
const failures = [];
function check(condition, what) {
  if (!condition) failures.push(what);
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
}

// 8-bit RGB or RGBA PNG, not interlaced, as libpng and chromium write them.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("ascii", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error(`${file}: unexpected PNG kind`);
      channels = body[9] === 2 ? 3 : 4;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3), rgba = Buffer.alloc(width * height * 4, 255);
  let previous = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (line[i] + predictor) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      row.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
      row.copy(rgba, (y * width + x) * 4, x * channels, x * channels + channels);
    }
    [previous, row] = [row, previous];
  }
  return { width, height, rgb, rgba };
}

// Pixels that differ by more than tolerance in a channel.
function differingPixels(a, b, tolerance) {
  if (a.width !== b.width || a.height !== b.height) return a.width * a.height;
  let count = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if ([0, 1, 2].some((c) => Math.abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance)) ++count;
  }
  return count;
}

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const capture = path.join(work, "game.vxcap");
const report = path.join(work, "report");
const run = (program, args) => execFileSync(program, args, { cwd: work, encoding: "utf8" });
// A run that exits 1, as one whose frames differ does: its output.
function runDiffering(program, args, env = process.env) {
  try {
    execFileSync(program, args, { cwd: work, encoding: "utf8", env });
  } catch (error) {
    if (error.status === 1) return error.stdout;
    throw error;
  }
  throw new Error(`${args.join(" ")} found no difference`);
}
run(writeCapture, [plugin, capture]);
run(replay, ["--plugin", plugin, capture, "--report", report]);
run(replay, ["--plugin", plugin, capture, "--frames", "2", "-o", path.join(work, "own-%03d.png")]);

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "vexto-report-chromium-"));
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--force-color-profile=srgb", `--user-data-dir=${userDataDir}`];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(`file://${report}/index.html`, { waitUntil: "load" });

  const cards = await page.$$eval("#overview .card img", (images) =>
    images.map((image) => ({ alt: image.alt, lazy: image.loading })));
  check(cards.length === 3, `the overview shows the 3 frames (${cards.length})`);
  check(cards.every((card, i) => card.alt === `Frame ${i + 1}` && card.lazy === "lazy"),
    "each thumbnail has its alt text and loads lazily");

  await page.click('#overview a[href="#frame-2"]');
  await page.waitForSelector("#frame:not([hidden]) table.listing tbody tr");
  check(await page.$eval("#overview", (overview) => overview.hidden), "opening a frame leaves the overview");
  const headers = await page.$$eval("table.listing thead th", (cells) => cells.map((cell) => cell.scope + ":" + cell.textContent));
  check(headers.join() === "col:#,col:Draw,col:Address,col:Command", `the listing is a table with column headers (${headers})`);

  // The last command that made a batch of triangles, by the thumbnail beside it.
  const chosen = await page.$$eval("table.listing tbody tr", (rows) => {
    const made = rows.filter((row) => /triangle batch/.test(row.querySelector("td.draw img")?.alt ?? ""));
    const row = made[made.length - 1];
    return { command: Number(row.querySelector("button").dataset.command), thumbnail: row.querySelector("td.draw img").getAttribute("src") };
  });
  check(chosen.command > 0, `a command that made a triangle batch is listed with its draw's thumbnail (command ${chosen.command}, ${chosen.thumbnail})`);
  await page.click(`button[data-command="${chosen.command}"]`);
  await page.waitForFunction((n) => document.getElementById("inspector").dataset.command === String(n), {}, chosen.command);
  await page.waitForFunction(() => document.getElementById("after-picture")?.complete);

  const shown = await page.evaluate(() => ({
    heading: document.querySelector("#inspector h3").textContent,
    picture: document.getElementById("after-picture").getAttribute("src"),
    width: document.getElementById("after-picture").naturalWidth,
    state: JSON.parse(document.getElementById("state-json").textContent),
    vertexRows: document.querySelectorAll("#state table.vertices tbody tr").length,
    chosenRow: document.querySelector("table.listing tr.chosen")?.id,
    hash: location.hash,
  }));
  check(shown.heading.startsWith(`After command ${chosen.command}:`), `the inspector names the command (${shown.heading})`);
  check(shown.chosenRow === `command-${chosen.command}` && shown.hash === `#frame-2-command-${chosen.command}`,
    "the command's row is marked and the address names it");
  check(shown.picture === chosen.thumbnail && shown.width === 640, `the picture after the command is its draw's (${shown.picture})`);

  // What the tool itself gives at that command: --until's picture and --state's JSON.
  const untilPicture = path.join(work, "until.png");
  run(replay, ["--plugin", plugin, capture, "--until", `2:${chosen.command}`, "-o", untilPicture]);
  check(differingPixels(readPng(path.join(report, shown.picture)), readPng(untilPicture), 0) === 0,
    "that picture is the frame as --until stops it after the command");
  const stateLine = run(replay, ["--plugin", plugin, capture, "--state", `2:${chosen.command}`, "--json"]).trim();
  const expected = JSON.parse(stateLine);
  check(JSON.stringify(shown.state) === JSON.stringify(expected.state), "the state shown is --state's, as JSON");
  check(shown.vertexRows === 32, `the vertex buffer is shown whole (${shown.vertexRows} rows)`);

  // The overlays of the command's draw and its depth buffer: the tool's
  // own pictures, --until's with --overlay and --depth, each legend as the
  // tool prints it; none of them, nor the pixels' file, loaded before it is asked for.
  const requested = (part) => requests.some((url) => url.includes(part));
  check(!requested("-overlay-") && !requested("/pixels-"), "no overlay and no pixel verdicts are loaded before they are asked for");
  const told = run(replay, ["--plugin", plugin, capture, "--until", `2:${chosen.command}`, "--depth",
    "--overlay", "coverage,depth,wireframe,regions,overdraw", "-o", untilPicture]);
  const kinds = await page.$$eval("#overlay-choice option", (options) => options.map((option) => option.value).filter(Boolean));
  check(kinds.join() === "coverage,depth,wireframe,regions,overdraw", `the five overlays are offered (${kinds})`);
  // A layer over the picture, each channel picture * (255 - alpha) + layer * alpha, over 255.
  const laidOver = (picture, layer) => {
    const rgb = Buffer.from(picture.rgb);
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      const alpha = layer.rgba[j + 3];
      for (let c = 0; c < 3; ++c) rgb[i + c] = Math.floor((rgb[i + c] * (255 - alpha) + layer.rgba[j + c] * alpha + 127) / 255);
    }
    return { width: picture.width, height: picture.height, rgb };
  };
  for (const kind of kinds) {
    await page.select("#overlay-choice", kind);
    await page.waitForFunction(() => document.getElementById("overlay-layer").complete &&
      !document.getElementById("overlay-layer").hidden);
    const overlay = await page.evaluate(() => ({ picture: document.getElementById("overlay-layer").getAttribute("src"),
      legend: document.getElementById("overlay-legend").textContent }));
    check(differingPixels(laidOver(readPng(path.join(report, shown.picture)), readPng(path.join(report, overlay.picture))),
      readPng(untilPicture.replace(/\.png$/, `-overlay-${kind}.png`)), 0) === 0,
      `the ${kind} overlay, laid over the picture, is the tool's`);
    check(overlay.legend && told.includes(`-overlay-${kind}.png; ${overlay.legend}\n`), `its legend is the tool's (${overlay.legend})`);
  }
  await page.select("#overlay-choice", "");
  await page.waitForFunction(() => document.getElementById("depth-picture")?.complete);
  const depth = await page.evaluate(() => ({ picture: document.getElementById("depth-picture").getAttribute("src"),
    caption: document.getElementById("depth-picture").parentElement.textContent }));
  check(differingPixels(readPng(path.join(report, depth.picture)), readPng(untilPicture.replace(/\.png$/, "-depth.png")), 0) === 0,
    "the depth picture is --depth's");
  const range = /-depth\.png, (.*)\n/.exec(told)?.[1];
  check(range && depth.caption.endsWith(range), `the depth picture's range is the tool's (${depth.caption})`);

  // A click on a pixel the batch failed at and another drew over: its story,
  // as --pixel and --why tell it.
  const overlayDepth = readPng(untilPicture.replace(/\.png$/, "-overlay-depth.png"));
  const before = readPng(untilPicture);
  let pixelClicked = null;
  for (let at = 0; at < before.width * before.height && !pixelClicked; at += 7) {
    const p = at * 3, o = overlayDepth.rgb, b = before.rgb;
    // Orange laid over the picture at 192 of 255: failed.
    const tinted = (c, k) => Math.floor((b[p + k] * 63 + c * 192 + 127) / 255) === o[p + k];
    if (tinted(230, 0) && tinted(159, 1) && tinted(0, 2)) {
      pixelClicked = { x: at % before.width, y: Math.floor(at / before.width) };
    }
  }
  check(pixelClicked, "the batch failed the depth test somewhere, for a pixel to click");
  const box = await (await page.$("#after-picture")).boundingBox();
  await page.mouse.click(box.x + (pixelClicked.x + 0.5) * box.width / 640, box.y + (pixelClicked.y + 0.5) * box.height / 480);
  await page.waitForSelector("#pixel-story li");
  const story = await page.$$eval("#pixel-story li", (items) => items.map((item) => item.textContent));
  check(requested("/pixels-"), "the pixels' verdicts are loaded at the click");
  const history = run(replay, ["--plugin", plugin, capture, "--frames", "2", "--pixel", `${pixelClicked.x},${pixelClicked.y}`]);
  const why = run(replay, ["--plugin", plugin, capture, "--frames", "2", "--why", `${pixelClicked.x},${pixelClicked.y}`]);
  for (const line of story) {
    const draw = /^Draw (\d+):/.exec(line)?.[1];
    const wrote = line.endsWith("passed every test and wrote its colour");
    check(!wrote || new RegExp(`^draw ${draw} \\(`, "m").test(history), `a draw the story says wrote is in --pixel's history (${line})`);
    if (/failed the depth test/.test(line) && /^Draw \d+: triangle batch/.test(line)) {
      check(new RegExp(`in draw ${draw} \\(.*: failed the depth test`).test(why), `--why says draw ${draw} failed the depth test there too (${line})`);
      check(/on a tie/.test(line) === new RegExp(`in draw ${draw} \\(.*both fall in step`).test(why), `a tie in both or in neither (${line})`);
    }
  }
  check(story.some((line) => /failed the depth test/.test(line)), `the story holds the failure clicked (${story.join(" | ")})`);
  const historyDraws = [...history.matchAll(/^draw (\d+) \(/gm)].map((m) => Number(m[1]));
  check(historyDraws.every((n) => story.some((line) => line.startsWith(`Draw ${n}:`) && line.endsWith("wrote its colour"))),
    `every draw of --pixel's history is in the story as writing (${historyDraws})`);

  // The frame's own pixels on screen, at 1:1, against the replay's PNG.
  const frame = await page.$('#frame .pictures img');
  await page.waitForFunction((image) => image.complete && image.naturalWidth > 0, {}, frame);
  const screenshot = path.join(work, "screenshot.png");
  await frame.screenshot({ path: screenshot });
  const onScreen = readPng(screenshot);
  const own = readPng(path.join(work, "own-002.png"));
  const differing = differingPixels(onScreen, own, 2);
  check(onScreen.width === 640 && differing === 0,
    `the frame on screen (${onScreen.width} x ${onScreen.height}) has the replay's pixels (${differing} differ)`);
  await page.screenshot({ path: path.join(work, "page.png") });

  const wide = await page.evaluate(() => ({ width: document.documentElement.scrollWidth,
    beside: document.getElementById("inspector").getBoundingClientRect().left > document.querySelector(".listing").getBoundingClientRect().right }));
  check(wide.width <= 1280 && wide.beside, `at 1280 x 800 the page fits and the state stands beside the listing (${wide.width} px)`);

  // On a phone, the page is no wider than the screen.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true });
  const overflow = await page.evaluate(() => ({
    width: document.documentElement.scrollWidth,
    widest: [...document.querySelectorAll("body *")].filter((node) => node.getBoundingClientRect().right > 391)
      .map((node) => node.tagName + "." + node.className).slice(0, 3).join(", "),
  }));
  check(overflow.width <= 390, `on a phone the page fits the screen's width (${overflow.width} px ${overflow.widest})`);

  // The frames against the altered build's: as pictures and as a build.
  const comparedReport = path.join(work, "compared");
  run(replay, ["--plugin", altered, capture, "-o", path.join(work, "altered-%03d.png")]);
  const summary = runDiffering(replay, ["--plugin", plugin, capture, "--report", comparedReport,
    "--expect", path.join(work, "altered-%03d.png"), "--against", altered]);
  check(/^\S*index\.html: 3 frames, \d+ differs? from their references, \d+ from \S*\.so\n$/.test(summary),
    `the report's run prints where the page is and a line of how the frames compared (${summary})`);
  // What the frame debugger tells of frame 1 without a report, for the page to agree with.
  const comparison = runDiffering(replay, ["--plugin", plugin, capture, "--frames", "1", "-o", path.join(work, "told-%03d.png"),
    "--expect", path.join(work, "altered-%03d.png"), "--against", altered]);
  const differingThere = Number(/^frame 1: (\d+) pixels differ from .*altered-001\.png/m.exec(comparison)?.[1]);
  const parting = Number(/^frame 1: \d+ pixels differ from .*\.so; they part at draw (\d+)/m.exec(comparison)?.[1]);
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await page.goto(`file://${comparedReport}/index.html`, { waitUntil: "load" });
  const card = await page.$eval('#overview a[href="#frame-1"]', (link) =>
    ({ differs: link.parentElement.classList.contains("differs"), text: link.textContent }));
  check(card.differs && card.text.includes(`${differingThere} pixels differ (`) && card.text.includes(`they part at draw ${parting}`),
    `the overview marks frame 1 with what differs (${card.text})`);
  await page.click('#overview a[href="#frame-1"]');
  await page.waitForSelector("#frame:not([hidden]) #parting");
  await page.waitForFunction(() => [...document.querySelectorAll("#frame img")].slice(0, 8).every((image) => image.complete));
  const compared = await page.evaluate(() => ({
    pictures: [...document.querySelectorAll("#frame > .pictures figure")].map((figure) =>
      figure.querySelector("figcaption").textContent + ":" + (figure.querySelector("img").naturalWidth)),
    writers: document.querySelectorAll(".writers li a").length,
    parting: document.querySelector("#parting h3").textContent,
    partingPictures: [...document.querySelectorAll("#parting img")].map((image) => image.getAttribute("src")),
    marked: document.querySelectorAll("#parting mark").length,
    // Each panel's first marked line, against the panel's box.
    firstMarks: [...document.querySelectorAll("#parting .states pre")].map((pre) => {
      const mark = pre.querySelector("mark");
      if (!mark) return "no mark";
      const box = pre.getBoundingClientRect(), line = mark.getBoundingClientRect();
      return line.top >= box.top && line.bottom <= box.bottom ? "in view" : `at ${line.top - box.top} of ${box.height}`;
    }),
    // A number laid out over two lines has two boxes.
    brokenNumbers: [...document.querySelectorAll("#parting .states pre")].flatMap((pre) => {
      const broken = [];
      const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const match of node.data.matchAll(/-?[0-9][0-9.]*/g)) {
          const range = document.createRange();
          range.setStart(node, match.index);
          range.setEnd(node, match.index + match[0].length);
          if (range.getClientRects().length > 1) broken.push(match[0]);
        }
      }
      return broken;
    }),
  }));
  check(compared.pictures.length === 5 && compared.pictures.every((shown) => shown.endsWith(":640")),
    `the frame, its reference, the other build's and both differences are shown (${compared.pictures})`);
  check(compared.writers > 0, `the draws that wrote the differing pixels link to their commands (${compared.writers})`);
  check(compared.parting.includes(`draw ${parting}:`) && compared.partingPictures.length === 3,
    `both builds are shown where --against finds they part (${compared.parting})`);
  check(compared.marked > 0, `the lines where the builds' states differ there are marked (${compared.marked})`);
  check(compared.firstMarks.length === 2 && compared.firstMarks.every((where) => where === "in view"),
    `each state panel opens at its first marked line (${compared.firstMarks})`);
  check(compared.brokenNumbers.length === 0, `no number in the state panels breaks over two lines (${compared.brokenNumbers.slice(0, 5)})`);
  const ours = readPng(path.join(comparedReport, compared.partingPictures[0]));
  const theirs = readPng(path.join(comparedReport, compared.partingPictures[1]));
  check(differingPixels(ours, theirs, 0) > 0, "the two builds' pictures there differ");

  // A fault between the records and GL: only GL's state shows it.
  const faultReport = path.join(work, "fault");
  runDiffering(replay, ["--plugin", plugin, capture, "--frames", "1", "--report", faultReport, "--against", faults],
    { ...process.env, VEXTO_PLANTED_FAULT: "light-sign" });
  await page.goto(`file://${faultReport}/index.html#frame-1`, { waitUntil: "load" });
  await page.waitForSelector("#frame:not([hidden]) #parting");
  const drift = await page.evaluate(() => ({
    theirs: [...document.querySelectorAll("#parting .states > div:nth-child(2) mark.drift")].map((mark) => mark.textContent),
    ours: document.querySelectorAll("#parting .states > div:nth-child(1) mark.drift").length,
  }));
  check(drift.theirs.some((line) => line.startsWith("  GL_LIGHT0: on, position ") && line.includes("<- differs")) && drift.ours === 0,
    `where the builds part, the faulty build's GL light is marked against its records and this build's (${drift.theirs.join(" | ").trim()})`);

  // The faulty build's own report: the state after the command that follows
  // a lit batch (the batch is drawn, and GL has taken the lights, before that
  // command runs), clicked, marks GL's light against the records.
  const faultyReport = path.join(work, "faulty");
  execFileSync(replay, ["--plugin", faults, capture, "--frames", "1", "--report", faultyReport],
    { cwd: work, env: { ...process.env, VEXTO_PLANTED_FAULT: "light-sign" } });
  await page.goto(`file://${faultyReport}/index.html#frame-1`, { waitUntil: "load" });
  await page.waitForSelector("#frame:not([hidden]) table.listing tbody tr");
  const litBatch = await page.$$eval("table.listing tbody tr", (rows) => Number(rows.find((row) =>
    /triangle batch/.test(row.querySelector("td.draw img")?.alt ?? "")).querySelector("button").dataset.command)) + 1;
  await page.click(`button[data-command="${litBatch}"]`);
  await page.waitForFunction((n) => document.getElementById("inspector").dataset.command === String(n), {}, litBatch);
  const clicked = await page.$$eval("#state .gl-held mark.drift", (marks) => marks.map((mark) => mark.textContent));
  check(clicked.some((line) => line.startsWith("GL_LIGHT0: on, position ") && line.includes("(the records: light 1's direction gives position")),
    `after a command the faulty build's GL light is marked against its records (${clicked.join(" | ")})`);

  // Only frame 2's reference is the altered build's: the overview can show it alone.
  run(replay, ["--plugin", plugin, capture, "-o", path.join(work, "expected-%03d.png")]);
  fs.copyFileSync(path.join(work, "altered-002.png"), path.join(work, "expected-002.png"));
  const filtered = path.join(work, "filtered");
  runDiffering(replay, ["--plugin", plugin, capture, "--report", filtered, "--expect", path.join(work, "expected-%03d.png")]);
  await page.goto(`file://${filtered}/index.html`, { waitUntil: "load" });
  await page.click("#only-differing");
  const shownCards = await page.$$eval("#overview .card", (cards) =>
    cards.filter((card) => card.getBoundingClientRect().height > 0).map((card) => card.querySelector(".name").textContent));
  check(shownCards.join() === "Frame 2", `asked for only the frames that differ, the overview shows them (${shownCards})`);

  check(errors.length === 0, `the script runs without errors ${errors.join("; ")}`);
  const fetched = requests.filter((url) => !url.startsWith("file://"));
  check(fetched.length === 0, `nothing but files beside the page is loaded ${fetched.join(" ")}`);
} finally {
  await browser.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
if (failures.length) {
  console.error(`${failures.length} checks failed`);
  process.exit(1);
}
