<?xml version="1.0" encoding="UTF-8"?>
<!--
  The contents.xml of an OmniFocus database (in the format's first or
  second namespace, "v1" and "v2" here; a file uses one of them) as a
  Merrow exchange file. The source is flat: folders, tasks (a project is a
  task holding a "project" element) and contexts, linked by "idref"
  elements. The outline is rebuilt from those links: an "Inbox" task first,
  holding the tasks that belong nowhere, then the folders and the projects
  outside any folder, each level in rank order. Contexts become places.
  Items marked op="delete" are left out, and so are dropped projects with
  their tasks. Everything else of the source is ignored.

  Written for speed on large databases: elements are found by name tests
  rather than by local-name(), templates match by mode alone (a pattern
  with a predicate makes libxslt count the item's siblings, and the source
  is one long list), and per-task values are strings, never result tree
  fragments.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns="http://www.vantrell.com/ns/merrow-exchange/1"
    xmlns:xcal="urn:ietf:params:xml:ns:xcal"
    xmlns:date="http://exslt.org/dates-and-times"
    xmlns:v1="http://www.omnigroup.com/namespace/OmniFocus/v1"
    xmlns:v2="http://www.omnigroup.com/namespace/OmniFocus/v2"
    exclude-result-prefixes="date v1 v2">

  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <!-- The items that exist, by identifier and by parent. libxslt reads a
       key's match alternative that starts with a blank as "//" followed by
       it, a search of the whole document below every node: the
       alternatives are written with no blank after the "|", so that each
       stays a step among the root's children. -->
  <xsl:key name="task" match="/*/v1:task[not(@op = 'delete')]|/*/v2:task[not(@op = 'delete')]"
           use="@id"/>
  <xsl:key name="folder"
           match="/*/v1:folder[not(@op = 'delete')]|/*/v2:folder[not(@op = 'delete')]"
           use="@id"/>
  <xsl:key name="context"
           match="/*/v1:context[not(@op = 'delete')]|/*/v2:context[not(@op = 'delete')]"
           use="@id"/>
  <xsl:key name="task-in-task"
           match="/*/v1:task[not(@op = 'delete')]|/*/v2:task[not(@op = 'delete')]"
           use="v1:task/@idref | v2:task/@idref"/>
  <xsl:key name="folder-in-folder"
           match="/*/v1:folder[not(@op = 'delete')]|/*/v2:folder[not(@op = 'delete')]"
           use="v1:folder/@idref | v2:folder/@idref"/>
  <xsl:key name="project-in-folder"
           match="/*/v1:task[v1:project][not(@op = 'delete')]|/*/v2:task[v2:project][not(@op = 'delete')]"
           use="v1:project/v1:folder/@idref | v2:project/v2:folder/@idref"/>
  <xsl:key name="context-in-context"
           match="/*/v1:context[not(@op = 'delete')]|/*/v2:context[not(@op = 'delete')]"
           use="v1:context/@idref | v2:context/@idref"/>

  <xsl:variable name="tasks"
      select="/*/v1:task[not(@op = 'delete')] | /*/v2:task[not(@op = 'delete')]"/>
  <xsl:variable name="folders"
      select="/*/v1:folder[not(@op = 'delete')] | /*/v2:folder[not(@op = 'delete')]"/>
  <xsl:variable name="contexts"
      select="/*/v1:context[not(@op = 'delete')] | /*/v2:context[not(@op = 'delete')]"/>

  <xsl:template match="/">
    <xsl:if test="not(v1:omnifocus | v2:omnifocus)">
      <xsl:message terminate="yes">not an OmniFocus database</xsl:message>
    </xsl:if>
    <!-- A task without a project or a parent, or whose parent is gone,
         would be lost anywhere else. -->
    <xsl:variable name="inbox"
        select="$tasks[not(v1:project | v2:project)]
                      [not(key('task', v1:task/@idref | v2:task/@idref))]"/>
    <merrow-exchange>
      <outline>
        <xsl:if test="$inbox">
          <task>
            <name>Inbox</name>
            <xsl:apply-templates select="$inbox" mode="task">
              <xsl:sort select="v1:rank | v2:rank" data-type="number"/>
            </xsl:apply-templates>
          </task>
        </xsl:if>
        <xsl:apply-templates
            select="$folders[not(key('folder', v1:folder/@idref | v2:folder/@idref))]
                    | $tasks[v1:project | v2:project]
                            [not(key('folder', v1:project/v1:folder/@idref
                                               | v2:project/v2:folder/@idref))]"
            mode="item">
          <xsl:sort select="v1:rank | v2:rank" data-type="number"/>
        </xsl:apply-templates>
      </outline>
      <xsl:if test="$contexts">
        <places>
          <xsl:apply-templates select="$contexts" mode="place">
            <xsl:sort select="v1:rank | v2:rank" data-type="number"/>
          </xsl:apply-templates>
        </places>
      </xsl:if>
    </merrow-exchange>
  </xsl:template>

  <!-- A folder or a project, in folder order. -->
  <xsl:template match="*" mode="item">
    <xsl:choose>
      <xsl:when test="self::v1:folder | self::v2:folder">
        <xsl:apply-templates select="." mode="folder"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates select="." mode="task"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="*" mode="folder">
    <task>
      <name>
        <xsl:value-of select="v1:name | v2:name"/>
      </name>
      <xsl:apply-templates select="v1:note | v2:note" mode="note"/>
      <xsl:apply-templates select="key('folder-in-folder', @id) | key('project-in-folder', @id)"
                           mode="item">
        <xsl:sort select="v1:rank | v2:rank" data-type="number"/>
      </xsl:apply-templates>
    </task>
  </xsl:template>

  <xsl:template match="*" mode="task">
    <xsl:variable name="status" select="string(v1:project/v1:status | v2:project/v2:status)"/>
    <xsl:if test="$status != 'dropped'">
      <task>
        <xsl:if test="(v1:completed | v2:completed)[normalize-space()] or $status = 'done'">
          <xsl:attribute name="done">true</xsl:attribute>
        </xsl:if>
        <xsl:if test="(v1:order | v2:order) = 'sequential'">
          <xsl:attribute name="subtasksInOrder">true</xsl:attribute>
        </xsl:if>
        <name>
          <xsl:value-of select="v1:name | v2:name"/>
        </name>
        <xsl:variable name="context" select="key('context', v1:context/@idref | v2:context/@idref)"/>
        <xsl:if test="$context">
          <place name="{$context/v1:name | $context/v2:name}"/>
        </xsl:if>
        <xsl:if test="v1:due | v2:due">
          <xsl:call-template name="due-date">
            <xsl:with-param name="due" select="string(v1:due | v2:due)"/>
            <xsl:with-param name="start" select="string(v1:start | v2:start)"/>
          </xsl:call-template>
        </xsl:if>
        <xsl:apply-templates select="v1:note | v2:note" mode="note"/>
        <xsl:apply-templates select="key('task-in-task', @id)" mode="task">
          <xsl:sort select="v1:rank | v2:rank" data-type="number"/>
        </xsl:apply-templates>
      </task>
    </xsl:if>
  </xsl:template>

  <!-- A context as a place: its child contexts are included in it. -->
  <xsl:template match="*" mode="place">
    <place name="{v1:name | v2:name}">
      <xsl:for-each select="key('context-in-context', @id)">
        <xsl:sort select="v1:rank | v2:rank" data-type="number"/>
        <includes place="{v1:name | v2:name}"/>
      </xsl:for-each>
      <xsl:apply-templates select="v1:note | v2:note" mode="note"/>
      <xsl:variable name="location" select="v1:location | v2:location"/>
      <xsl:if test="number($location/@latitude) = number($location/@latitude)
                    and number($location/@longitude) = number($location/@longitude)">
        <location latitude="{number($location/@latitude)}"
                  longitude="{number($location/@longitude)}">
          <xsl:if test="number($location/@radius) = number($location/@radius)">
            <xsl:attribute name="radius">
              <xsl:value-of select="number($location/@radius)"/>
            </xsl:attribute>
          </xsl:if>
        </location>
      </xsl:if>
    </place>
  </xsl:template>

  <!-- A note of rich text: its paragraphs' text, a line each. -->
  <xsl:template match="*" mode="note">
    <xsl:if test="normalize-space(.) != ''">
      <xsl:variable name="paragraphs" select=".//v1:p | .//v2:p"/>
      <note>
        <xsl:choose>
          <xsl:when test="$paragraphs">
            <xsl:for-each select="$paragraphs">
              <xsl:if test="position() != 1">
                <xsl:text>&#10;</xsl:text>
              </xsl:if>
              <xsl:choose>
                <xsl:when test=".//v1:lit | .//v2:lit">
                  <xsl:for-each select=".//v1:lit | .//v2:lit">
                    <xsl:value-of select="."/>
                  </xsl:for-each>
                </xsl:when>
                <xsl:otherwise>
                  <xsl:value-of select="normalize-space(.)"/>
                </xsl:otherwise>
              </xsl:choose>
            </xsl:for-each>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="normalize-space(.)"/>
          </xsl:otherwise>
        </xsl:choose>
      </note>
    </xsl:if>
  </xsl:template>

  <!-- The due date as "YYYY-MM-DDTHH:MM:00": a time with a zone becomes UTC
       and keeps a final "Z", one without stays local; anything else (a
       date alone, a year of other than four digits) is no due date. A start
       that lies before it gives the lead time. -->
  <xsl:template name="due-date">
    <xsl:param name="due"/>
    <xsl:param name="start"/>
    <xsl:variable name="text" select="normalize-space($due)"/>
    <xsl:variable name="seconds" select="date:seconds($text)"/>
    <xsl:variable name="zone" select="substring($text, 20)"/>
    <xsl:variable name="zoned"
        select="contains($zone, 'Z') or contains($zone, '+') or contains($zone, '-')"/>
    <xsl:variable name="utc">
      <xsl:call-template name="utc-minute">
        <xsl:with-param name="seconds" select="floor($seconds)"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="minute"
        select="concat(substring($utc, 1, 16 * $zoned), substring($text, 1, 16 * not($zoned)))"/>
    <!-- The text parsed as a date and time, so a fifth character "-" and
         no sign make a year of four digits. -->
    <xsl:if test="$seconds = $seconds and substring($text, 11, 1) = 'T'
                  and string-length($minute) = 16 and substring($minute, 5, 1) = '-'
                  and not(starts-with($minute, '-'))">
      <xsl:variable name="lead" select="$seconds - date:seconds(normalize-space($start))"/>
      <byDueDate dueDate="{$minute}:00{substring('Z', 1, number($zoned))}">
        <xsl:if test="$lead &gt; 0">
          <xsl:attribute name="leadTime">
            <xsl:value-of select="concat('PT', floor($lead div 60), 'M')"/>
          </xsl:attribute>
        </xsl:if>
      </byDueDate>
    </xsl:if>
  </xsl:template>

  <!-- The UTC date and minute "YYYY-MM-DDTHH:MM" of whole seconds since
       1970, by whole-number arithmetic on the civil calendar (date:add of
       a date:duration loses a minute, or the whole date, beyond 2038);
       empty outside the years 1 to 9999. -->
  <xsl:template name="utc-minute">
    <xsl:param name="seconds"/>
    <xsl:variable name="days" select="floor($seconds div 86400)"/>
    <xsl:variable name="time" select="$seconds - $days * 86400"/>
    <xsl:variable name="z" select="$days + 719468"/>
    <xsl:variable name="era" select="floor($z div 146097)"/>
    <xsl:variable name="doe" select="$z - $era * 146097"/>
    <xsl:variable name="yoe"
        select="floor(($doe - floor($doe div 1460) + floor($doe div 36524)
                       - floor($doe div 146096)) div 365)"/>
    <xsl:variable name="doy" select="$doe - (365 * $yoe + floor($yoe div 4) - floor($yoe div 100))"/>
    <xsl:variable name="mp" select="floor((5 * $doy + 2) div 153)"/>
    <xsl:variable name="day" select="$doy - floor((153 * $mp + 2) div 5) + 1"/>
    <xsl:variable name="month" select="$mp + 3 - 12 * ($mp &gt;= 10)"/>
    <xsl:variable name="year" select="$yoe + $era * 400 + ($month &lt;= 2)"/>
    <xsl:variable name="hour" select="floor($time div 3600)"/>
    <xsl:variable name="minute" select="floor(($time - $hour * 3600) div 60)"/>
    <xsl:value-of
        select="substring(concat(substring('000', string-length($year)), $year,
                                 '-', substring('0', string-length($month)), $month,
                                 '-', substring('0', string-length($day)), $day,
                                 'T', substring('0', string-length($hour)), $hour,
                                 ':', substring('0', string-length($minute)), $minute),
                          1, 16 * ($year &gt;= 1 and $year &lt;= 9999))"/>
  </xsl:template>

</xsl:stylesheet>
