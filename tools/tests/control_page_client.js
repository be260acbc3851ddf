// Drives ptzonvif's control page in Debian's chromium through
// puppeteer-core, as a person would: one scenario a run, printing a line
// for each thing it does, as it does it, so that the test that reads the
// camera line can tell what each telegram answered.
//
//   node control_page_client.js PORT USER PASSWORD SCENARIO [SCHEME [SHOWN PRESSED]]
//
// SCHEME https: the gateway serves TLS with the tests' own certificate,
// which the browser takes without asking.
// Scenarios: hold (the pad held at its right rim, then let go), silent (the
// pad held, then the page's script paused), close (the pad held, then the
// tab closed), keys (left arrow held, then space), login (prints the page's
// status; "status 200" with the right password), presets (prints the
// presets the page offers for its camera; with SHOWN and PRESSED, waits
// until a preset named SHOWN is offered too, presses the one named PRESSED
// and prints the page's words once the camera stopped).
'use strict';
const puppeteer = require('puppeteer-core');

const [port, user, password, scenario, scheme = 'http', shown, pressed] = process.argv.slice(2);
const base = `${scheme}://127.0.0.1:${port}`;
const say = (line) => process.stdout.write(line + '\n');
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function openPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 780 });
  await page.authenticate({ username: user, password });
  const response = await page.goto(`${base}/`);
  if (response.status() !== 200)
    return { page, status: response.status() };
  await page.waitForFunction(
    () => document.getElementById('link').classList.contains('up'), { timeout: 30000 });
  const plain = await page.$eval('#plain', (e) => !e.hidden);
  say(`link ${plain ? 'not encrypted' : 'encrypted'}`);
  return { page, status: 200 };
}

async function pressPadRim(page) {
  const box = await (await page.$('#pad')).boundingBox();
  await page.mouse.move(box.x + box.width * 0.75, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 1, box.y + box.height / 2);
}

// The page's own words for the motion, once it says "Moving".
async function waitMoving(page) {
  await page.waitForFunction(
    () => document.getElementById('motion').textContent.startsWith('Moving'), { timeout: 30000 });
  return page.$eval('#motion', (e) => e.textContent);
}

// The names on the preset buttons of the page.
const presetNames = (page) =>
  page.$$eval('#presets button', (buttons) => buttons.map((b) => b.textContent));

const scenarios = {
  async presets(page) {
    // The greeting drew the cameras, and the presets with them.
    await page.waitForFunction(
      () => document.getElementById('cameras').children.length > 0, { timeout: 30000 });
    const names = await presetNames(page);
    const hidden = await page.$eval('#presets', (e) => e.hidden);
    say(`presets: ${names.length ? names.join(', ') : 'none'}${hidden ? ' (hidden)' : ''}`);
    if (!shown)
      return;
    await page.waitForFunction(
      (name) => [...document.querySelectorAll('#presets button')]
        .some((b) => b.textContent === name), { timeout: 60000 }, shown);
    say(`shown ${shown}: ${(await presetNames(page)).join(', ')}`);
    const buttons = await page.$$('#presets button');
    for (const button of buttons)
      if (await button.evaluate((b) => b.textContent) === pressed)
        await button.click();
    say(`pressed ${pressed}`);
    await page.waitForFunction(
      () => {
        const text = document.getElementById('motion').textContent;
        return text.startsWith('Stopped') && text.includes('preset');
      }, { timeout: 60000 });
    say(`page: ${await page.$eval('#motion', (e) => e.textContent)}`);
  },
  async hold(page) {
    await pressPadRim(page);
    say('pressed');
    say(`page: ${await waitMoving(page)}`);
    await pause(2000);
    await page.mouse.up();
    say('released');
    await page.waitForFunction(
      () => document.getElementById('motion').textContent.startsWith('Stopped'),
      { timeout: 30000 });
    say(`page: ${await page.$eval('#motion', (e) => e.textContent)}`);
  },
  async silent(page) {
    await pressPadRim(page);
    say('pressed');
    await waitMoving(page);
    const session = await page.createCDPSession();
    await session.send('Debugger.enable');
    await session.send('Debugger.pause');
    say('paused');
    await pause(3000);
  },
  async close(page) {
    await pressPadRim(page);
    say('pressed');
    await waitMoving(page);
    await page.close({ runBeforeUnload: false });
    say('closed');
    await pause(1000);
  },
  async keys(page) {
    await page.focus('#pad');
    await page.keyboard.down('ArrowLeft');
    say('pressed');
    say(`page: ${await waitMoving(page)}`);
    await pause(1000);
    await page.keyboard.up('ArrowLeft');
    say('released');
    await pause(300);
    await page.keyboard.press('Space');
    say('space');
    await pause(500);
  },
};

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    acceptInsecureCerts: scheme === 'https',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
  });
  try {
    const { page, status } = await openPage(browser);
    say(`status ${status}`);
    if (status === 200 && scenarios[scenario])
      await scenarios[scenario](page);
    say('done');
  } finally {
    await browser.close();
  }
})().catch((error) => {
  say(`failed ${error.message.split('\n')[0]}`);
  process.exit(1);
});
