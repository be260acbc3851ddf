// Takes the control page's screenshots for docs/ (run by
// scripts/page-screenshots.sh): a phone's width and a laptop's, each with
// camera 1 moving from the pad and the line's figures filled in.
//
//   node page_screenshots.js URL USER PASSWORD OUT_DIR
'use strict';
const path = require('path');
const puppeteer = require('puppeteer-core');

const [url, user, password, out] = process.argv.slice(2);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// fullPage: the whole page, taller than the screen (which makes the
// browser resize the view; on a page whose content fits, headless chromium
// takes that for the window losing focus, and the page lets go).
async function shoot(browser, name, width, height, fullPage) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.authenticate({ username: user, password });
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('link').classList.contains('up'));
  const box = await (await page.$('#pad')).boundingBox();
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.85, box.y + box.height * 0.3, { steps: 5 });
  // Long enough for the line's figures of the second with the motion.
  await pause(2200);
  await page.screenshot({ path: path.join(out, name), fullPage });
  await page.mouse.up();
  await page.close();
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
  });
  try {
    await shoot(browser, 'control-page-phone.png', 360, 780, true);
    await shoot(browser, 'control-page-laptop.png', 1280, 800, false);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(`page_screenshots: ${error.message}`);
  process.exit(1);
});
