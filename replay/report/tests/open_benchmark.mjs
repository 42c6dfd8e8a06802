// How long a report takes to open in chromium, headless: the page to its
// load event and first paint, then a frame from the middle opened from the
// overview with its listing. Prints the median of five runs; times nothing
// it checks.
//
// node open_benchmark.mjs CHROMIUM REPORT_DIR
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [chromium, report] = process.argv.slice(2);
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "vexto-report-chromium-"));
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${userDataDir}`];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
const runs = [];
try {
  for (let run = 0; run < 5; ++run) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(`file://${path.resolve(report)}/index.html`, { waitUntil: "load" });
    const opened = await page.evaluate(() => {
      const [navigation] = performance.getEntriesByType("navigation");
      const paint = performance.getEntriesByName("first-contentful-paint")[0];
      return { load: navigation.loadEventEnd, paint: paint ? paint.startTime : -1,
        cards: document.querySelectorAll("#overview .card").length,
        images: [...document.images].filter((image) => image.complete && image.naturalWidth).length };
    });
    const middle = Math.ceil(opened.cards / 2);
    const start = Date.now();
    await page.click(`#overview a[href="#frame-${middle}"]`).catch(async () => {
      await page.evaluate((n) => { location.hash = `#frame-${n}`; }, middle);
    });
    await page.waitForSelector("#frame:not([hidden]) #inspector h3");
    runs.push({ ...opened, frame: Date.now() - start });
    await page.close();
  }
} finally {
  await browser.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
const median = (key) => runs.map((run) => run[key]).sort((a, b) => a - b)[2];
const size = fs.statSync(path.join(report, "index.html")).size;
console.log(`${runs[0].cards} frames, index.html ${(size / 1024).toFixed(0)} KiB: load event ${median("load").toFixed(0)} ms, ` +
  `first paint ${median("paint").toFixed(0)} ms, ${median("images")} pictures loaded by then; ` +
  `a frame from the middle opened with its listing in ${median("frame")} ms (medians of ${runs.length})`);
