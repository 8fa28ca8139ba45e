#!/usr/bin/env python3
"""Rough balance check: simulates a player who taps four times a second and spends greedily.

Reads the shipped tables and skill data from assets/ and plays several runs (reincarnating once
the reincarnation boss is beaten and progress stalls). All big numbers are kept as log10.
Approximations: skills are averaged over their active/cooldown cycle, critical hits and skill 2
are expected values, ally strengthening (crystals) and avatars are left out.
"""
import argparse, csv, json, math, os, random

L10 = math.log10


def ladd(a, b):
    if a == -math.inf: return b
    if b == -math.inf: return a
    hi, lo = max(a, b), min(a, b)
    return hi + L10(1 + 10 ** (lo - hi))


def big(rate, amount):
    return 3 * float(rate) + L10(float(amount)) if float(amount) > 0 else -math.inf


def load(assets):
    def table(name):
        with open(os.path.join(assets, 'Table', 'tap - %s.csv' % name), encoding='utf-8') as f:
            return list(csv.DictReader(f))
    t = {n: table(n + '_table') for n in ('enemy', 'friend', 'soubi', 'boss', 'hihou', 'ability')}
    with open(os.path.join(assets, 'Data', 'skills.json'), encoding='utf-8') as f:
        t['skills'] = json.load(f)['skillList']
    with open(os.path.join(assets, 'Data', 'soubi_slots.json'), encoding='utf-8') as f:
        t['slots'] = json.load(f)['kaihouAmount']
    return t


def step_rate(s, r, mult):  # level step s with base rate r; mult 8/3 for damage/price
    return r * mult * 10 if s % 100 == 99 else r * mult if s % 10 == 9 else r


class Run:
    def __init__(self, t, carry, rng, map_of_boss):
        self.t, self.c, self.rng, self.map_of_boss = t, carry, rng, map_of_boss
        P = min(carry['P'], 10000)
        self.hd, self.hg = 0.097 + P / 1000, 0.1332 + P / 10000
        self.hero_level = 1
        self.hero_dmg = L10(9.1) + L10(1 + self.hd)
        self.hero_price = L10(50.1) + L10(1 + self.hg)
        self.allies = []
        for r in t['friend']:
            self.allies.append(dict(level=0, dmg=big(r['DamageRate'], r['DamageAmount']), price=big(r['GoldRate'], r['GoldAmount']),
                                    d=float(r['DamageUpRate']) + P / 1000, g=float(r['GoldUpRate']), speed=float(r['Speed']),
                                    e=int(r['ZokuseiNumber']), sn=int(r['SkillNumber']), su=float(r['SkillUpRate']), sc=int(r['SkillUpCount'])))
        self.skill_level = [0] * len(t['skills'])
        self.gold = L10(100) + carry['T25units'] * L10(101)
        self.stage = [0] * len(t['enemy'])
        self.stage[14] = min(carry['P'] * 5, 90000)
        self.map = 0
        self.time = 0.0
        self.boss_win = set()
        self.log = []
        self.totals()

    # ---- bonus totals
    def totals(self):
        T = [0.0] * 50
        hired = 0
        for a in self.allies:
            if a['level']:
                T[a['sn']] += a['su'] * (a['level'] // a['sc'] + 1); hired += 1
        c = self.c
        for e in c['slots']:
            if e >= 0:
                r = self.t['soubi'][e]; T[int(r['AbilityNumber'])] += float(r['Amount']) + float(r['AmountRate']) * c['soubi'][e]
        kinds = 0
        for m, k in enumerate(c['pieces']):
            if k: r = self.t['enemy'][m]; T[int(r['AbilityNumber'])] += float(r['AbilityAmount']) * k; kinds += 1
        for b, k in enumerate(c['area_pieces']):
            if k: r = self.t['boss'][b]; T[int(r['AbilityNumber'])] += float(r['AbilityAmount']) * k; kinds += 1
        factor = 1.0
        for h, lv in enumerate(c['hihou']):
            if lv:
                r = self.t['hihou'][h]; T[int(r['AbilityNumber'])] += float(r['Amount']) + float(r['AmountRate']) * lv
                factor += float(r['HihouBonus'])
        T[23] *= hired / 10 + 1; T[24] *= kinds / 30 + 1
        for k in (0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17, 23, 24): T[k] *= factor
        self.T = T

    def skill(self, n):  # (power, duty) of a bought skill, or (0, 0)
        lv = self.skill_level[n]
        if not lv: return 0.0, 0.0
        s = self.t['skills'][n]
        p = s['skillPower'] + s['skillUpAmount'] * lv
        on = s['limitTime'] + self.T[11]; off = max(0.0, s['waitTime'] - self.T[18])
        return p, on / (on + off)

    # ---- damage
    def tap_base(self):
        T = self.T
        return self.hero_dmg + L10(1 + T[5] + T[23] + T[24])

    def tap(self):
        p0, d0 = self.skill(0); p2, _ = self.skill(2); p4, d4 = self.skill(4)
        crit = min(100.0, self.T[8] + 0.1 + p4 * d4)
        s2 = p2 / (4 * self.t['skills'][2]['waitTime']) if self.skill_level[2] else 0
        return self.tap_base() + L10(1 + p0 * d0) + L10(1 + 10 * crit / 100) + L10(1 + s2)

    def ally_dps(self, skip=()):
        T = self.T; p3, d3 = self.skill(3); v = -math.inf
        for a in self.allies:
            if a['level'] and a['e'] not in skip:
                v = ladd(v, a['dmg'] - L10(a['speed']) + L10(1 + T[a['e']] + T[7]))
        return v + L10(1 + p3 * d3) if v > -math.inf else v

    def dps(self):
        return ladd(L10(4) + self.tap(), self.ally_dps())

    # ---- enemies
    def enemy(self, m, s):
        r = self.t['enemy'][m]
        grow = s - (s + 1) // 10  # steps i < s with i % 10 != 9
        return (big(r['HpRate'], r['HpAmount']) + grow * L10(1 + float(r['HpUpRate'])),
                big(r['GoldRate'], r['GoldAmount']) + grow * L10(1 + float(r['GoldUpRate'])))

    def kill(self, hp, gold, kind_bonus, dps):
        T = self.T
        t = max(0.25, 10 ** min(12, hp - dps)) + 0.1
        r = self.rng.uniform(0, 100)
        if kind_bonus is None:  # a normal enemy may be rare
            extra = T[14]
            if r < T[20] + 1:
                extra = 10 + T[16] if r >= T[21] + 0.1 else 1000 + T[16] if r < T[22] else 100 + T[16]
        else:
            extra = kind_bonus
        g = gold + L10(1 + T[6] + extra)
        p1, d1 = self.skill(1)
        if p1: g = ladd(g, gold + L10(0.1 * (1 + p1) * 4 * t * d1))
        self.time += t
        self.gold = ladd(self.gold, g)
        if self.rng.uniform(0, 100) < T[9] + 0.1:
            self.drop_soubi(self.map)
        return t

    def drop_soubi(self, m):
        r = self.t['enemy'][m]; x = self.rng.uniform(0, 100)
        rank = 0 if x > float(r['SoubiDrop0']) else 1 if x > float(r['SoubiDrop1']) else 2 if x > float(r['SoubiDrop2']) else 3
        pool = [i for i, s in enumerate(self.t['soubi']) if int(s['RareRate']) == rank]
        self.gain_soubi(self.rng.choice(pool))

    def gain_soubi(self, e):
        c = self.c
        c['soubi'][e] += 1
        open_slots = [i for i, k in enumerate(self.t['slots']) if c['P'] >= k]
        worth = {5: 3, 23: 3, 24: 3, 7: 2, 6: 2, 0: 1, 1: 1, 2: 1, 3: 1, 4: 1, 8: 0.2}
        def value(i):
            s = self.t['soubi'][i]
            return worth.get(int(s['AbilityNumber']), 0.05) * (float(s['Amount']) + float(s['AmountRate']) * c['soubi'][i])
        owned = sorted((i for i in range(len(c['soubi'])) if c['soubi'][i]), key=value, reverse=True)
        c['slots'] = [owned[k] if k < len(owned) and k in open_slots else -1 for k in range(len(self.t['slots']))]
        self.totals()

    # ---- shopping
    def shop(self, kill_time):
        while True:
            best, best_eff = None, 0.0
            tap4 = L10(4) + self.tap(); allyd = self.ally_dps(); total = ladd(tap4, allyd)
            s = self.hero_level
            cost = self.hero_price + L10(1 + step_rate(s, self.hg, 3))
            if cost < self.gold:
                gain = tap4 + L10(step_rate(s, self.hd, 8))
                best, best_eff = ('hero', cost), gain - cost
            offered = False
            for j, a in enumerate(self.allies):
                if a['level'] == 0:
                    if offered: continue
                    offered = True
                s = a['level']
                cost = a['price'] + L10(1 + step_rate(s, a['g'], 3))
                if cost >= self.gold: continue
                base = a['dmg'] - L10(a['speed']) + L10(1 + self.T[a['e']] + self.T[7])
                gain = base + L10(1 + step_rate(s, a['d'], 8)) if s == 0 else base + L10(step_rate(s, a['d'], 8))
                if s == 0: gain = ladd(gain, total - 1)  # a new ally's passive is worth something too
                if gain - cost > best_eff or best is None:
                    best, best_eff = ((j, cost), gain - cost)
            for n, sk in enumerate(self.t['skills']):
                lv = self.skill_level[n]
                if lv >= sk['maxLevel'] or self.hero_level < sk['unlockLevel']: continue
                cost = big(sk['defaultRate'], sk['defaultGold']) + lv * L10(1 + sk['levelUpGoldRate'])
                if cost >= self.gold: continue
                up = sk['skillUpAmount'] if lv else sk['skillPower'] + sk['skillUpAmount']
                on = sk['limitTime'] + self.T[11]; duty = on / (on + max(0, sk['waitTime'] - self.T[18]))
                if n == 0: gain = tap4 + L10(max(1e-9, up * duty))
                elif n == 1: gain = total + L10(max(1e-9, 0.4 * up * duty * kill_time))
                elif n == 2: gain = tap4 + L10(max(1e-9, up / (4 * sk['waitTime'])))
                elif n == 3: gain = allyd + L10(max(1e-9, up * duty)) if allyd > -math.inf else -math.inf
                elif n == 4: gain = tap4 + L10(max(1e-9, 10 * up / 100 * duty))
                else: gain = total - 1
                if gain - cost > best_eff or best is None:
                    best, best_eff = (('skill', n, cost), gain - cost)
            if best is None: return
            self.buy(best)

    def buy(self, what):
        if what[0] == 'hero':
            s = self.hero_level
            self.hero_price += L10(1 + step_rate(s, self.hg, 3)); self.hero_dmg += L10(1 + step_rate(s, self.hd, 8))
            self.hero_level += 1; self.gold = self.sub(self.gold, what[1])
        elif what[0] == 'skill':
            self.skill_level[what[1]] += 1; self.gold = self.sub(self.gold, what[2])
        else:
            j, cost = what; a = self.allies[j]; s = a['level']
            a['price'] += L10(1 + step_rate(s, a['g'], 3)); a['dmg'] += L10(1 + step_rate(s, a['d'], 8))
            a['level'] += 1; self.gold = self.sub(self.gold, cost)
            if s == 0 or a['level'] % a['sc'] == 0: self.totals()

    @staticmethod
    def sub(a, b):
        return a + L10(1 - 10 ** (b - a)) if b < a - 1e-12 else -math.inf

    # ---- area bosses
    def try_area_bosses(self, m):
        for b in self.map_of_boss.get(m, []):
            row = self.t['boss'][b]; num = int(row['BossNumber'])
            if num in self.boss_win: continue
            z = [int(row['Zokusei%d' % k]) for k in range(6)]
            skip = [e for e in range(5) if z[e]]
            dps = self.ally_dps(skip)
            if not z[5]: dps = ladd(dps, L10(4) + self.tap())
            hp = big(row['HpRate'], row['HpAmount']) + L10(1 + max(-0.99, -self.T[13]))
            limit = float(row['LimitTime']) + self.T[19]
            if dps == -math.inf or hp - dps > L10(limit * 0.9): continue
            t = 10 ** (hp - dps); self.time += t + 3
            self.gold = ladd(self.gold, big(row['GoldRate'], row['GoldAmount']) + L10(1 + self.T[6] + self.T[17]))
            self.c['pending_stone'] += int(row['StoneAmount'])
            if self.rng.uniform(0, 100) <= 90:
                x = self.rng.uniform(0, 100)
                k = 0 if x >= 50 else 1 if x >= 25 else 2 if x >= 12.5 else 3 if x >= 3 else 4
                e = int(row['Drop%d' % k])
                if e >= 0: self.gain_soubi(e)
            if self.c['area_enabled'] and self.rng.uniform(0, 100) <= self.T[10] + 3:
                self.c['area_pieces'][b] += 1; self.totals()
            self.boss_win.add(num)
            self.log.append('  %6.1f min  area boss %d (%s) beaten' % (self.time / 60, num, row['Name_en']))

    # ---- one map stage after another
    def play(self, minutes, stall_minutes):
        t = self.t
        last_clear = 0.0
        kills = 0
        self.stats = dict(start=0.0, kills=0, ktime=0.0, lost=0)
        first_tensei = None
        while self.time < minutes * 60:
            m = self.map; row = t['enemy'][m]; N = int(row['MaxStage']); s = self.stage[m]
            if s >= N:
                tap = L10(4) + self.tap(); share = 10 ** (tap - ladd(tap, self.ally_dps()))
                st = self.stats
                self.log.append('  %6.1f min  map %d cleared in %.1f min: %d kills, %.1f s a kill, %d lost map bosses, hero Lv %d, '
                                'allies %d, taps deal %d%%' % (self.time / 60, m, (self.time - st['start']) / 60, st['kills'],
                                st['ktime'] / max(1, st['kills']), st['lost'], self.hero_level,
                                sum(1 for a in self.allies if a['level']), round(share * 100)))
                self.stats = dict(start=self.time + 20, kills=0, ktime=0.0, lost=0)
                for mm in range(m + 1): self.try_area_bosses(mm)
                if m < 14: self.map += 1; self.time += 20; last_clear = self.time; continue
            hp, gold = self.enemy(m, s)
            dps = self.dps()
            if s % 10 == 9:
                bhp = hp + L10(1 + float(row['BossRate'])) + L10(1 + max(-0.99, -self.T[12]))
                if bhp - dps <= 1:
                    kt = self.kill(bhp, gold + L10(1 + float(row['BossRate'])), self.T[15], dps)
                    k = self.c['pieces'][m]
                    chance = self.T[10] + 1 if k else (100 if m == 0 else 10)
                    if self.rng.uniform(0, 100) < chance:
                        self.c['pieces'][m] += 1; self.totals()
                    if sum(self.c['pieces']) + sum(self.c['area_pieces']) >= 100: self.c['area_enabled'] = 1
                else:
                    self.time += 10; self.stats['lost'] += 1
                    fhp, fgold = self.enemy(m, s - 1)
                    while bhp - self.dps() > L10(8) and self.time < minutes * 60:
                        kt = self.kill(fhp, fgold, None, self.dps()); self.shop(kt)
                        if (3 in self.boss_win) and self.time - last_clear > stall_minutes * 60: break
                    if (3 in self.boss_win) and self.time - last_clear > stall_minutes * 60: break
                    continue
            else:
                kt = self.kill(hp, gold, None, dps)
                self.stats['kills'] += 1; self.stats['ktime'] += kt
            self.stage[m] = min(s + 1, N)
            self.shop(kt)
            kills += 1
            if kills % 200 == 0:
                for mm in range(m): self.try_area_bosses(mm)
            # reincarnate once the run has stalled and the gate boss is down
            if 3 in self.boss_win:
                if first_tensei is None:
                    first_tensei = self.time
                    self.log.append('  %6.1f min  reincarnation possible' % (self.time / 60))
                if kt > 30 or self.time - last_clear > stall_minutes * 60:
                    break
        return first_tensei


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--assets', default=os.path.join(os.path.dirname(__file__), '..', '..', 'assets'))
    ap.add_argument('--runs', type=int, default=6)
    ap.add_argument('--minutes', type=float, default=240, help='longest run')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--stall', type=float, default=15, help='minutes without a map clear that end a run')
    a = ap.parse_args()
    t = load(a.assets)
    # which map each area boss stands on: docs/CONTENT.md lists it; keep in step with field maps
    stands = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 5, 7, 9, 11, 12, 13]
    map_of_boss = {}
    for b, m in enumerate(stands[:len(t['boss'])]): map_of_boss.setdefault(m, []).append(b)
    carry = dict(P=0, stone=0, pending_stone=0, T25units=0, soubi=[0] * len(t['soubi']), slots=[-1] * 5,
                 pieces=[0] * len(t['enemy']), area_pieces=[0] * len(t['boss']), area_enabled=0, hihou=[0] * len(t['hihou']))
    rng = random.Random(a.seed)
    total = 0.0
    for n in range(a.runs):
        run = Run(t, carry, rng, map_of_boss)
        first = run.play(a.minutes, a.stall)
        total += run.time
        print('run %d (reincarnations so far %d): %.1f min, reached map %d stage %d, hero Lv %d, allies %d, first reincarnation %s' % (
            n + 1, carry['P'], run.time / 60, run.map, run.stage[run.map], run.hero_level, sum(1 for x in run.allies if x['level']),
            '%.1f min' % (first / 60) if first else 'not reached'))
        for line in run.log: print(line)
        if not first: break
        # reincarnate: stones, treasures, count
        carry['stone'] += carry['pending_stone']; carry['pending_stone'] = 0; carry['P'] += 1
        while True:
            owned = sum(1 for lv in carry['hihou'] if lv)
            price = owned * owned + 1
            if owned < len(carry['hihou']) and carry['stone'] >= price:
                carry['stone'] -= price
                carry['hihou'][rng.choice([i for i, lv in enumerate(carry['hihou']) if not lv])] = 1
                continue
            ups = [(lv + int(float(t['hihou'][i]['HihouBonus']) * lv * 100) // 5, i) for i, lv in enumerate(carry['hihou']) if lv]
            if ups and min(ups)[0] <= carry['stone'] and min(ups)[0] * 3 < price:
                cost, i = min(ups); carry['stone'] -= cost; carry['hihou'][i] += 1; continue
            break
        run.totals(); carry['T25units'] = int(run.T[25])
        print('  reincarnate: %d treasures, %d stones left, equipment %d kinds' % (
            sum(1 for lv in carry['hihou'] if lv), carry['stone'], sum(1 for x in carry['soubi'] if x)))
    print('total %.1f h' % (total / 3600))


if __name__ == '__main__':
    main()
